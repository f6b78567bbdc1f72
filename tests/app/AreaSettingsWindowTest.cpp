// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/MainSettingsFixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::AppWorld;
using testing_support::kHintRead;
using testing_support::kStatusRead;
using tovak::AreaEntryView;

// Drives the area settings dialog of a headless application and checks the area table, the main
// window and the requests the drive received. A test first registers with OnModalRun what happens
// inside the dialog, then clicks the button that opens it; the click returns once the dialog has
// closed, so values captured inside can be checked afterwards. The plan lives in the application's
// area table, which Table() returns by reference, so a test that compares before and after takes a
// copy. The tests start from a blank drive of 300 usable MB.
class AreaSettingsTest : public testing_support::MainSettingsFixture {
protected:
    // Starts a blank drive of 300 usable MB and clears its request log.
    sim::SimDrive& StartBlank() {
        auto& drive = Start(BlankDrive(300));
        drive.ClearRequestLog();
        return drive;
    }
    const tovak::AreaInfosRecord& Table() { return world.App().Plan.AreaInfos; }
    // Opens the dialog again and presses OK at once; gives the secure boxes as the dialog came up.
    std::vector<bool> ReopenAndAccept() {
        // Filled inside the dialog through the captured reference, before the click below returns.
        std::vector<bool> boxes;
        world.Toolkit().OnModalRun("AreaSettingsWindow", [&](platform::HeadlessWindow& dialog) {
            for (const char* box : {"Disk1SecureCheckBox", "Disk2SecureCheckBox", "Disk3SecureCheckBox"}) {
                boxes.push_back(dialog.IsChecked(box));
            }
            dialog.Click("AreaSettingsOKButton");
        });
        Window().Click("AreaSettingsButton");
        return boxes;
    }
};

// One set of typed capacities and what the dialog should make of it. Disks without an element keep
// the text they opened with, whereas an empty string clears the field.
struct PlanCase {
    std::vector<std::string> capacities;
    bool okEnabled;
    bool over;
    std::uint64_t left;  // MB, when not over
};

class AreaPlanRuleTest : public AreaSettingsTest, public testing::WithParamInterface<PlanCase> {};

TEST_P(AreaPlanRuleTest, TheLeftCapacityAndOkFollowTheTypedCapacities) {
    const auto& c = GetParam();
    StartBlank();
    std::string left;
    bool okEnabled = false;
    world.Toolkit().OnModalRun("AreaSettingsWindow", [&](platform::HeadlessWindow& dialog) {
        for (std::size_t disk = 0; disk < c.capacities.size(); ++disk) {
            dialog.TypeText("Disk" + std::to_string(disk + 1) + "CapacityText", c.capacities[disk]);
        }
        // Read while the dialog is still open, since both follow the typing before anything is
        // accepted.
        left = dialog.Text("LeftCapacityText");
        okEnabled = dialog.IsEnabled("AreaSettingsOKButton");
        // Cancelled even when the plan is acceptable, so the performed flag checked below must
        // stay false in every case.
        dialog.Click("AreaSettingsCancelButton");
    });
    Window().Click("AreaSettingsButton");
    EXPECT_EQ(okEnabled, c.okEnabled);
    EXPECT_EQ(left, c.over ? world.Text("IDS_CAPACITY_OVER") : Mb(c.left, "IDS_FREE_CAPACITY"));
    EXPECT_FALSE(world.App().Flags.AreaSettingsPerformed);
}

// Disk 1 must have a capacity: "0" or an empty field there disables OK although 200 or 100 MB are
// left. "12a" counts as 12, so 300 - 100 - 12 leaves 188, while a leading blank or full-width
// digits count as nothing. The last rows guard the arithmetic: one number is too large for 64
// bits, and 18446744073709551615 + 1 would wrap to 0 and seem to fit if added carelessly.
INSTANTIATE_TEST_SUITE_P(
    Plans,
    AreaPlanRuleTest,
    testing::Values(PlanCase{{}, true, false, 0},  // as opened: 300, 0, 0
                    PlanCase{{"100", "200", ""}, true, false, 0},
                    PlanCase{{"100", "200", "1"}, false, true, 0},
                    PlanCase{{"301", "", ""}, false, true, 0},
                    PlanCase{{"0", "100", ""}, false, false, 200},
                    PlanCase{{"", "100", "100"}, false, false, 100},
                    PlanCase{{"100", "12a", ""}, false, false, 188},  // its leading digits still count
                    PlanCase{{" 5", "", ""}, false, false, 300},
                    PlanCase{{"\xEF\xBC\x91\xEF\xBC\x90", "", ""}, false, false, 300},  // full-width digits
                    PlanCase{{"100", "12345678901234567890", ""}, false, true, 0},
                    PlanCase{{"100", "99999999999999999999999", ""}, false, true, 0},
                    PlanCase{{"18446744073709551615", "1", ""}, false, true, 0}));

TEST_F(AreaSettingsTest, TheFirstOpeningShowsTheUsableCapacityOnDiskOne) {
    StartBlank();
    std::vector<std::string> shown;
    world.Toolkit().OnModalRun("AreaSettingsWindow", [&](platform::HeadlessWindow& dialog) {
        // The mode is 3 only while the dialog is up; the check after the click expects it back at
        // 0.
        EXPECT_EQ(world.App().TextInputMode, 3);
        for (const char* field : {"Disk1CapacityText", "Disk2CapacityText", "Disk3CapacityText"}) {
            shown.push_back(dialog.Text(field));
        }
        for (const char* box : {"Disk1SecureCheckBox", "Disk2SecureCheckBox", "Disk3SecureCheckBox"}) {
            EXPECT_FALSE(dialog.IsChecked(box)) << box;
        }
        dialog.Click("AreaSettingsCancelButton");
    });
    Window().Click("AreaSettingsButton");
    EXPECT_THAT(shown, ElementsAre("300", "0", "0"));
    EXPECT_EQ(world.App().TextInputMode, 0);
    // The closed dialog can still be found by name; it is hidden, not destroyed.
    EXPECT_FALSE(world.Toolkit().FindWindow("AreaSettingsWindow")->IsVisible());
}

TEST_F(AreaSettingsTest, ThePlanBecomesPackedEntriesEndToEnd) {
    auto& drive = StartBlank();
    // A copy, because Table() refers to the live table that the plan is about to change.
    const auto before = Table();
    // The second argument is the disk whose secure box is clicked, counted from 1, with 0 for
    // none. Unless told otherwise, PlanAreas accepts the dialog with OK.
    PlanAreas({"100", "", "50"}, 3);
    auto& app = world.App();
    EXPECT_TRUE(app.Flags.AreaSettingsPerformed);
    EXPECT_EQ(Table().bytes[0], before.bytes[0]);
    // This byte follows the number of planned areas: 50 for two. Its neighbours on both sides must
    // stay as they were.
    EXPECT_EQ(Table().bytes[1], 10 + 2 * 20);
    EXPECT_EQ(Table().bytes[2], before.bytes[2]);
    // The empty disk 2 makes no entry, so disk 3 becomes the second one, at index 1.
    EXPECT_EQ(Table().AreaCount(), 2);
    EXPECT_EQ(Table().TotalSectors(), before.TotalSectors());
    const auto first = Table().Entry(0);
    EXPECT_EQ(first.AreaType(), AreaEntryView::kTypeNormal);
    EXPECT_EQ(first.AreaFlags(), AreaEntryView::kFlagDefined);
    EXPECT_EQ(first.StartSector(), 0u);
    EXPECT_EQ(first.SectorCount(), 100u * 2048);
    const auto second = Table().Entry(1);
    EXPECT_EQ(second.AreaType(), AreaEntryView::kTypeSecure);
    EXPECT_EQ(second.AreaFlags(), AreaEntryView::kFlagDefined | AreaEntryView::kFlagSecure);
    // Areas lie back to back: one MB is 2048 sectors, so the second area starts at 204800, right
    // where the first one ends, and is 102400 sectors long.
    EXPECT_EQ(second.StartSector(), 100u * 2048);
    EXPECT_EQ(second.SectorCount(), 50u * 2048);
    // The main window shows the new plan, and the options of the new secure area come alive.
    auto& window = Window();
    // 300 - 100 - 50 leaves 150 MB unplanned, which does not keep the plan from being accepted.
    EXPECT_EQ(window.Text("FreeCapacityText"), Mb(150, "IDS_FREE_CAPACITY"));
    EXPECT_EQ(window.Text("TotalCapacityText"), Mb(300, "IDS_TOTAL_CAPACITY"));
    EXPECT_EQ(app.NumberOfRowsInTableView(), 2);
    EXPECT_EQ(app.TableViewObjectValue("ColumnIDType", 1), world.Text("IDS_SECURE_AREA"));
    EXPECT_EQ(app.TableViewObjectValue("ColumnIDCapacity", 1), "50MB");
    EXPECT_TRUE(window.IsEnabled("PasswordSettingsButton"));
    EXPECT_TRUE(window.IsEnabled("EncryptionKeyAutoManualSelectRadioButton"));
    // A new secure area starts with choice 0, under which the key button stays disabled; choice 1
    // is the one that takes a typed key.
    EXPECT_EQ(window.SelectedRadioTag("EncryptionKeyAutoManualSelectRadioButton"), 0);
    EXPECT_FALSE(window.IsEnabled("EncryptionKeyButton"));
    EXPECT_TRUE(window.IsEnabled("AutoClearEnabledCheckBox"));
    // The two time fields stay disabled although their check boxes are enabled.
    EXPECT_FALSE(window.IsEnabled("AutoClearText"));
    EXPECT_TRUE(window.IsEnabled("AutoLogOffEnabledCheckBox"));
    EXPECT_FALSE(window.IsEnabled("AutoLogOffText"));
    EXPECT_TRUE(window.IsEnabled("ShowRemainingTimeCheckBox"));
    EXPECT_FALSE(window.IsEnabled("MainSettingsOKButton"));  // the passwords are still missing
    // The plan stays in the application until the commit; the refresh reads the status and the hint byte.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kStatusRead, kHintRead));
}

TEST_F(AreaSettingsTest, ASecureBoxOfADiskWithoutCapacityMakesNoSecureArea) {
    StartBlank();
    // The box of disk 2 is clicked, but its capacity is "0", so the click must have no effect on
    // the plan.
    PlanAreas({"100", "0", ""}, 2);
    EXPECT_EQ(Table().AreaCount(), 1);
    EXPECT_EQ(Table().Entry(0).AreaType(), AreaEntryView::kTypeNormal);
    EXPECT_FALSE(world.App().Flags.SecureAreaExist);
    EXPECT_FALSE(Window().IsEnabled("PasswordSettingsButton"));
    EXPECT_FALSE(Window().IsEnabled("AutoClearEnabledCheckBox"));
    EXPECT_TRUE(OkEnabled());  // a plan without a secure area needs no passwords
}

TEST_F(AreaSettingsTest, SecureBoxesAreExclusive) {
    StartBlank();
    std::vector<std::vector<bool>> seen;
    world.Toolkit().OnModalRun("AreaSettingsWindow", [&](platform::HeadlessWindow& dialog) {
        // Returns a fresh snapshot of the three boxes, so each click's outcome is kept apart from
        // the next.
        const auto boxes = [&] {
            return std::vector<bool>{dialog.IsChecked("Disk1SecureCheckBox"),
                                     dialog.IsChecked("Disk2SecureCheckBox"),
                                     dialog.IsChecked("Disk3SecureCheckBox")};
        };
        // The second click moves the choice from disk 1 to disk 3. The third repeats disk 3 and
        // clears it, so a plan can also go back to having no secure disk.
        for (const char* box : {"Disk1SecureCheckBox", "Disk3SecureCheckBox", "Disk3SecureCheckBox"}) {
            dialog.Click(box);
            seen.push_back(boxes());
        }
        dialog.Click("AreaSettingsCancelButton");
    });
    Window().Click("AreaSettingsButton");
    EXPECT_THAT(seen,
                ElementsAre(std::vector<bool>{true, false, false},
                            std::vector<bool>{false, false, true},
                            std::vector<bool>{false, false, false}));
}

TEST_F(AreaSettingsTest, ReopeningShowsTheSecureDiskOfThePlanAndOkKeepsIt) {
    StartBlank();
    PlanAreas({"100", "100", "100"}, 2);
    // The dialog is accepted without touching a box, so the secure area survives only if the
    // dialog came up with the right one checked.
    EXPECT_THAT(ReopenAndAccept(), ElementsAre(false, true, false));
    EXPECT_EQ(Table().Entry(1).AreaType(), AreaEntryView::kTypeSecure);
    EXPECT_EQ(Table().AreaCount(), 3);
}

// Disk 2 is left empty, so disk 3 is the plan's second entry: its box, not disk 2's, comes back checked, and
// OK keeps the secure area with its options and the typed key.
TEST_F(AreaSettingsTest, ReopeningAPlanWithAnEmptyDiskKeepsTheSecureDiskBehindIt) {
    StartBlank();
    PlanAreas({"100", "", "200"}, 3);
    Window().PickRadioTag("EncryptionKeyAutoManualSelectRadioButton", 1);
    // The key is set directly, without the key dialog. The length 4 leaves out the literal's
    // terminating null.
    world.App().StrEncryptionKey = tovak::Secret::FromBytes(reinterpret_cast<const std::uint8_t*>("00ff"), 4);
    EXPECT_THAT(ReopenAndAccept(), ElementsAre(false, false, true));
    // Stops the test here if the count is wrong, before the second entry is inspected.
    ASSERT_EQ(Table().AreaCount(), 2);
    EXPECT_EQ(Table().Entry(1).AreaType(), AreaEntryView::kTypeSecure);
    EXPECT_TRUE(world.App().Flags.SecureAreaExist);
    EXPECT_TRUE(Window().IsEnabled("PasswordSettingsButton"));
    EXPECT_EQ(world.App().StrEncryptionKey.Text(), "00ff");
}

// A smaller plan leaves no entry of the larger one behind it.
TEST_F(AreaSettingsTest, ASmallerPlanClearsTheEntriesItNoLongerHas) {
    StartBlank();
    PlanAreas({"100", "100", "100"}, 3);
    // No box is clicked this time, and disk 3, the secure one so far, loses its capacity.
    PlanAreas({"300", "", ""}, 0);
    EXPECT_EQ(Table().AreaCount(), 1);
    // Starts at 1 because entry 0 belongs to the new plan; the two behind it must be zeroed, not
    // merely left out of the count.
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(Table().Entry(i).AreaFlags(), 0) << i;
        EXPECT_EQ(Table().Entry(i).SectorCount(), 0u) << i;
    }
    std::vector<bool> boxes;
    world.Toolkit().OnModalRun("AreaSettingsWindow", [&](platform::HeadlessWindow& dialog) {
        // Only disk 3 is of interest: its box must follow the present plan, not the secure area it
        // had in the one before.
        boxes.push_back(dialog.IsChecked("Disk3SecureCheckBox"));
        dialog.Click("AreaSettingsCancelButton");
    });
    Window().Click("AreaSettingsButton");
    EXPECT_THAT(boxes, ElementsAre(false));
}

TEST_F(AreaSettingsTest, CancelKeepsThePlanButTheNextOpeningShowsWhatWasTyped) {
    auto& drive = StartBlank();
    const auto before = Table();
    // The last argument, false, leaves the dialog by Cancel instead of OK.
    PlanAreas({"120", "30", ""}, 1, false);
    EXPECT_EQ(Table().bytes, before.bytes);
    EXPECT_FALSE(world.App().Flags.AreaSettingsPerformed);
    EXPECT_FALSE(OkEnabled());
    std::vector<std::string> shown;
    world.Toolkit().OnModalRun("AreaSettingsWindow", [&](platform::HeadlessWindow& dialog) {
        for (const char* field : {"Disk1CapacityText", "Disk2CapacityText", "Disk3CapacityText"}) {
            shown.push_back(dialog.Text(field));
        }
        dialog.Click("AreaSettingsCancelButton");
    });
    Window().Click("AreaSettingsButton");
    // The field left empty comes back as "0", so the dialog shows the capacities it understood
    // rather than the literal text.
    EXPECT_THAT(shown, ElementsAre("120", "30", "0"));
    // Neither the cancelled plan nor the second opening sends the drive a request.
    EXPECT_THAT(AppWorld::Requests(drive), IsEmpty());
}

// Removing the only secure area takes its options away and drops a typed key; planning one again gives
// them back from their defaults.
TEST_F(AreaSettingsTest, ASecureAreaRemovedAndPlannedAgainResetsItsOptions) {
    StartBlank();
    PlanAreas({"100", "200", ""}, 2);
    // Choice 1 has to be picked first, as the key button is disabled under choice 0.
    Window().PickRadioTag("EncryptionKeyAutoManualSelectRadioButton", 1);
    world.Toolkit().OnModalRun("EncryptionKeyWindow", [](platform::HeadlessWindow& dialog) {
        dialog.TypeText("EncryptionKeyText", "00112233");
        dialog.Click("EncryptionKeyOKButton");
    });
    Window().Click("EncryptionKeyButton");
    // Makes sure a key was really stored; otherwise the later check that it is gone would prove
    // nothing.
    ASSERT_EQ(world.App().StrEncryptionKey.Text(), "00112233");
    PlanAreas({"100", "200", ""}, 2);  // disk 2's box comes up checked: the click clears it
    EXPECT_FALSE(world.App().Flags.SecureAreaExist);
    EXPECT_TRUE(world.App().StrEncryptionKey.Empty());
    EXPECT_FALSE(Window().IsEnabled("EncryptionKeyAutoManualSelectRadioButton"));
    EXPECT_FALSE(Window().IsEnabled("PasswordSettingsButton"));
    // The secure area now comes back on disk 1 instead of disk 2. Its options must start afresh:
    // choice 0 and a disabled key button, although choice 1 was picked before.
    PlanAreas({"100", "200", ""}, 1);
    EXPECT_TRUE(Window().IsEnabled("EncryptionKeyAutoManualSelectRadioButton"));
    EXPECT_EQ(Window().SelectedRadioTag("EncryptionKeyAutoManualSelectRadioButton"), 0);
    EXPECT_FALSE(Window().IsEnabled("EncryptionKeyButton"));
    EXPECT_TRUE(Window().IsEnabled("PasswordSettingsButton"));
}

// Return presses OK only while it is enabled; closing the dialog from its title bar cancels it.
TEST_F(AreaSettingsTest, ReturnAcceptsOnlyAnAcceptablePlanAndClosingCancels) {
    StartBlank();
    world.Toolkit().OnModalRun("AreaSettingsWindow", [](platform::HeadlessWindow& dialog) {
        // An empty disk 1 disables OK, so the first Return must leave the dialog open. With 250
        // typed, the second Return accepts it and ends the run.
        dialog.TypeText("Disk1CapacityText", "");
        dialog.PressReturn();
        EXPECT_TRUE(dialog.IsVisible());
        dialog.TypeText("Disk1CapacityText", "250");
        dialog.PressReturn();
    });
    Window().Click("AreaSettingsButton");
    EXPECT_TRUE(world.App().Flags.AreaSettingsPerformed);
    EXPECT_EQ(Table().Entry(0).SectorCount(), 250u * 2048);
    world.Toolkit().OnModalRun("AreaSettingsWindow", [](platform::HeadlessWindow& dialog) {
        dialog.TypeText("Disk1CapacityText", "100");
        // Closes the dialog with an acceptable 100 typed, so only the way of closing keeps the
        // plan at 250 MB, that is 512000 sectors.
        dialog.CloseByOwner();
    });
    Window().Click("AreaSettingsButton");
    EXPECT_EQ(Table().Entry(0).SectorCount(), 250u * 2048);
    // Closing from the title bar must reset the input mode just as the buttons do.
    EXPECT_EQ(world.App().TextInputMode, 0);
}

}  // namespace

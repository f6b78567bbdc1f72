// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/TextFormat.h"
#include "support/AppFixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::AppWorld;

// Drives the selection window through the simulated bus and checks what the owner is offered and
// which drive the dispatch then receives. With one drive at launch the window is skipped; with
// none or several it appears, and its list follows the bus. Bus changes reach the window only when
// the event loop runs its pending work, so tests call RunPending to deliver them, or leave it out
// to act on an outdated list. The QuitRequests tests at the end cover when an owner's request to
// quit is granted.
class SelectionTest : public testing::Test {
protected:
    // Serials start at TVK0001 on each call, so a test adds its drives in one call.
    void AddDrives(int count) {
        for (int n = 1; n <= count; ++n) {
            world.AddDrive(sim::MakeBlankDrive("TVK000" + std::to_string(n)));
        }
    }
    platform::HeadlessWindow& Window() {
        auto* window = world.Toolkit().FindWindow("SelectTovakWindow");
        EXPECT_NE(window, nullptr);
        return *window;
    }
    // The label for a table index counted from 0, so TVK0001, the first drive added, is Item(0).
    std::string Item(int index) const { return FormatText(world.Text("IDS_DEVICE_ITEM"), {std::to_string(index)}); }

    AppWorld world;
};

// The window is not even loaded, yet the selected index and current interface must be set just as
// if the owner had chosen the drive.
TEST_F(SelectionTest, OneDriveGoesStraightToTheDispatch) {
    AddDrives(1);
    world.App().ApplicationDidFinishLaunching();

    EXPECT_THAT(world.Toolkit().LoadedWindowNames(), IsEmpty());
    EXPECT_THAT(world.App().opened, ElementsAre("MainSettings 0"));
    EXPECT_EQ(world.App().Devices.SelectedTovakIndex, 0);
    EXPECT_EQ(world.App().Devices.CurrentUsbIntf, world.App().Devices.UsbIntf[0]);
}

TEST_F(SelectionTest, SeveralDrivesAreListedByTableIndex) {
    AddDrives(3);
    world.App().ApplicationDidFinishLaunching();

    auto& window = Window();
    EXPECT_TRUE(window.IsVisible());
    EXPECT_TRUE(window.WasCentered());
    EXPECT_THAT(window.ComboItems("SelectTovakComboBox"), ElementsAre(Item(0), Item(1), Item(2)));
    EXPECT_EQ(window.ComboSelectedIndex("SelectTovakComboBox"), 0);
    EXPECT_TRUE(window.IsEnabled("SelectTovakComboBox"));
    EXPECT_TRUE(window.IsEnabled("SelectTovakOK"));
    // Update is for an empty list; while drives are listed, OK is the button that leads on.
    EXPECT_FALSE(window.IsEnabled("SelectTovakUpdate"));
    EXPECT_THAT(world.App().opened, IsEmpty());
}

TEST_F(SelectionTest, ChoosingADriveMakesItCurrentBeforeTheDispatch) {
    AddDrives(3);
    world.App().ApplicationDidFinishLaunching();
    Window().PickComboItem("SelectTovakComboBox", 2);
    Window().Click("SelectTovakOK");

    EXPECT_FALSE(Window().IsVisible());
    EXPECT_EQ(world.App().Devices.SelectedTovakIndex, 2);
    EXPECT_EQ(world.App().Devices.CurrentUsbIntf, world.App().Devices.UsbIntf[2]);
    EXPECT_THAT(world.App().opened, ElementsAre("MainSettings 0"));
    // Only the third drive was asked for its status.
    EXPECT_EQ(AppWorld::Requests(*world.Bus().Find("TVK0003")).size(), 2u);
    // The listing reads each drive's serial once. The chosen drive's second request is the
    // dispatch's status read, which the others never get.
    EXPECT_EQ(AppWorld::Requests(*world.Bus().Find("TVK0001")).size(), 1u);
}

TEST_F(SelectionTest, NoDriveShowsTheNotFoundFaceUntilADriveArrives) {
    world.App().ApplicationDidFinishLaunching();
    auto& window = Window();
    EXPECT_THAT(window.ComboItems("SelectTovakComboBox"), ElementsAre(world.Text("IDS_ERR_NOT_FOUND_TOVAK")));
    EXPECT_FALSE(window.IsEnabled("SelectTovakComboBox"));
    EXPECT_FALSE(window.IsEnabled("SelectTovakOK"));
    EXPECT_TRUE(window.IsEnabled("SelectTovakUpdate"));
    EXPECT_EQ(window.DefaultButton(), "SelectTovakUpdate");
    EXPECT_EQ(window.Text("SelectTovakPermissionNote"), "");
    EXPECT_TRUE(window.IsHidden("SelectTovakPermissionNote"));

    // The arrival's notice refreshes the list as Update would.
    AddDrives(1);
    // The new drive reaches the list only here, when the waiting notice is delivered.
    world.Loop().RunPending();
    EXPECT_THAT(window.ComboItems("SelectTovakComboBox"), ElementsAre(Item(0)));
    EXPECT_TRUE(window.IsEnabled("SelectTovakOK"));
    EXPECT_FALSE(window.IsEnabled("SelectTovakUpdate"));
    EXPECT_EQ(window.DefaultButton(), "SelectTovakOK");
}

// The only drive leaves while it is listed and comes back: it is offered again and can be chosen, with no
// restart.
TEST_F(SelectionTest, TheListFollowsTheOnlyDriveOffTheBusAndBack) {
    world.App().ApplicationDidFinishLaunching();
    AddDrives(1);
    world.Loop().RunPending();
    auto& window = Window();
    ASSERT_THAT(window.ComboItems("SelectTovakComboBox"), ElementsAre(Item(0)));

    world.Bus().Unplug("TVK0001");
    world.Loop().RunPending();
    EXPECT_THAT(window.ComboItems("SelectTovakComboBox"), ElementsAre(world.Text("IDS_ERR_NOT_FOUND_TOVAK")));
    EXPECT_FALSE(window.IsEnabled("SelectTovakOK"));
    EXPECT_TRUE(window.IsEnabled("SelectTovakUpdate"));
    EXPECT_EQ(window.DefaultButton(), "SelectTovakUpdate");

    world.Bus().Plug("TVK0001");
    world.Loop().RunPending();
    EXPECT_THAT(window.ComboItems("SelectTovakComboBox"), ElementsAre(Item(0)));
    // Return presses the default button, so this works only if the default has moved back from
    // Update to OK.
    window.PressReturn();

    EXPECT_THAT(world.AlertMessages(), IsEmpty());
    EXPECT_THAT(world.App().opened, ElementsAre("MainSettings 0"));
    EXPECT_EQ(world.App().Devices.CurrentUsbIntf, world.App().Devices.UsbIntf[0]);
}

// The drive is on the bus but cannot be opened, so it counts as not found. The note in the window
// gives the reason, and no alert is raised.
TEST_F(SelectionTest, ADriveThisUserMayNotOpenIsNamedInTheNotFoundFace) {
    AddDrives(1);
    world.Bus().SetOpenFailure("TVK0001", platform::OpenFailure::kPermissionDenied);
    world.App().ApplicationDidFinishLaunching();

    EXPECT_EQ(world.App().Devices.DevCnt, 0);
    EXPECT_EQ(Window().Text("SelectTovakPermissionNote"), world.Text("IDS_ERR_USB_PERMISSION"));
    EXPECT_FALSE(Window().IsHidden("SelectTovakPermissionNote"));
    EXPECT_THAT(world.Toolkit().Alerts(), IsEmpty());
}

TEST_F(SelectionTest, CancelEndsTheApplication) {
    AddDrives(2);
    world.App().ApplicationDidFinishLaunching();
    Window().Click("SelectTovakCancel");
    EXPECT_TRUE(world.Loop().QuitCalled());
    EXPECT_THAT(world.App().opened, IsEmpty());
}

// A drive that has gone is not offered; the others keep their labels, the table index, and the owner's
// choice.
TEST_F(SelectionTest, ADriveThatHasGoneIsNotOffered) {
    AddDrives(3);
    world.App().ApplicationDidFinishLaunching();
    Window().PickComboItem("SelectTovakComboBox", 2);
    world.Bus().Unplug("TVK0001");
    world.Loop().RunPending();

    // From here on the position in the list and the table index differ: position 0 is table index
    // 1 and position 1 is table index 2.
    EXPECT_THAT(Window().ComboItems("SelectTovakComboBox"), ElementsAre(Item(1), Item(2)));
    // The owner had picked table index 2 at position 2. The choice moves to position 1 with its
    // drive and does not stay on the number.
    EXPECT_EQ(Window().ComboSelectedIndex("SelectTovakComboBox"), 1);
    Window().PickComboItem("SelectTovakComboBox", 0);
    Window().Click("SelectTovakOK");

    EXPECT_THAT(world.AlertMessages(), IsEmpty());
    // Position 0 was picked, so the window has to translate it to table index 1; using the
    // position itself would select the drive that has gone.
    EXPECT_EQ(world.App().Devices.SelectedTovakIndex, 1);
    EXPECT_EQ(world.App().Devices.CurrentUsbIntf, world.App().Devices.UsbIntf[1]);
    EXPECT_THAT(world.App().opened, ElementsAre("MainSettings 0"));
}

TEST_F(SelectionTest, ADriveGoneWithoutANoticeIsReportedByTheDispatch) {
    AddDrives(2);
    world.App().ApplicationDidFinishLaunching();
    // No RunPending follows, so the list still offers the missing drive at position 1 and only the
    // dispatch can notice its absence.
    world.Bus().Unplug("TVK0002");
    // The notice has not been delivered when the owner chooses the drive.
    Window().PickComboItem("SelectTovakComboBox", 1);
    Window().Click("SelectTovakOK");

    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_NOT_FOUND_TOVAK")));
    EXPECT_THAT(world.App().opened, IsEmpty());
    // The owner is back at the choice, where the drive that has gone is no longer offered.
    EXPECT_TRUE(Window().IsVisible());
    // Delivers the notice that was still waiting, after which only the first drive is left.
    world.Loop().RunPending();
    EXPECT_THAT(Window().ComboItems("SelectTovakComboBox"), ElementsAre(Item(0)));
}

// The four phases between kNone and kFinished refuse. A refused request must return false and also
// leave the loop running, so both are checked.
TEST(QuitRequests, AreRefusedOnlyWhileASetupIsFinishing) {
    const std::pair<InitialSettingPhase, bool> phases[] = {
        {InitialSettingPhase::kNone, true},
        {InitialSettingPhase::kWaitingForDrive, false},
        {InitialSettingPhase::kWaitingForToolDisk, false},
        {InitialSettingPhase::kToolDiskFound, false},
        {InitialSettingPhase::kRebuildingToolVolume, false},
        {InitialSettingPhase::kFinished, true},
    };
    for (const auto& [phase, granted] : phases) {
        // A new world for each phase, since a granted quit would still be recorded when the next
        // phase is checked.
        AppWorld world;
        world.App().ApplicationDidFinishLaunching();
        world.App().InitialSettingState = phase;
        EXPECT_EQ(world.Loop().RequestQuitByOwner(), granted) << static_cast<int>(phase);
        EXPECT_EQ(world.Loop().QuitCalled(), granted) << static_cast<int>(phase);
    }
}

// Takes a phase in which the owner's request is refused and ends the program through
// TerminateApplication, which must not pass through that refusal.
TEST(QuitRequests, TheProgramsOwnEndIsNeverRefused) {
    AppWorld world;
    world.App().ApplicationDidFinishLaunching();
    world.App().InitialSettingState = InitialSettingPhase::kWaitingForToolDisk;
    world.App().TerminateApplication();
    EXPECT_TRUE(world.Loop().QuitCalled());
}

}  // namespace

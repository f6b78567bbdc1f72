// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/TextFormat.h"
#include "device/TOVAKctrl.h"
#include "support/MainSettingsFixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::AppWorld;
using testing_support::BlockOf;
using testing_support::kAreaTableRead;
using testing_support::kHintRead;
using testing_support::kSerialRead;
using testing_support::kStatusRead;
using testing_support::kTimeStatusRead;
using tovak::AreaEntryView;

// Flags for the area entries that the tests build by hand, so that they count as set up.
constexpr std::uint8_t kCommitted = AreaEntryView::kFlagDefined | AreaEntryView::kFlagCommit;

// The default simulated drive: 8 GiB, 8192 MB.
constexpr std::uint64_t kDriveMb = sim::kDefaultTotalSectors >> 11;

// The second password is absent, which the settings show as Use1stAnd2ndPassword being false.
sim::PasswordSetup OnePassword() {
    return {BlockOf("first"), std::nullopt, 0};
}

// With both passwords present the same flag comes up true.
sim::PasswordSetup TwoPasswords() {
    return {BlockOf("first"), BlockOf("second"), 5};
}

class MainSettingsTest : public testing_support::MainSettingsFixture {
protected:
    // Asks the table's own data source, so it returns the text that the table would draw. Rows
    // count from 0 while the disk names count from 1: row 0 is Disk1. A row past the end gives an
    // empty text.
    std::string Cell(std::string_view column, int row) {
        return Window().ControlNamed("AreaInfosTableView").tableSource->CellText(column, row);
    }
    int Rows() { return Window().ControlNamed("AreaInfosTableView").tableSource->NumberOfRows(); }
    // Checks the state shared by a drive without a secure area and one that has lost its key. The
    // controls must be disabled and also emptied, so that no value from a drive shows through. The
    // erase button and the remaining-time box are left to the callers.
    void ExpectOptionsDisabled() {
        auto& window = Window();
        for (const char* control : {"PasswordSettingsButton",
                                    "EncryptionKeyAutoManualSelectRadioButton",
                                    "EncryptionKeyButton",
                                    "AutoClearEnabledCheckBox",
                                    "AutoClearDaysOrMinutesRadioButton",
                                    "AutoClearText",
                                    "AutoLogOffEnabledCheckBox",
                                    "AutoLogOffText"}) {
            EXPECT_FALSE(window.IsEnabled(control)) << control;
        }
        EXPECT_FALSE(window.IsChecked("AutoClearEnabledCheckBox"));
        EXPECT_FALSE(window.IsChecked("AutoLogOffEnabledCheckBox"));
        EXPECT_EQ(window.SelectedRadioTag("AutoClearDaysOrMinutesRadioButton"), 0);
        EXPECT_EQ(window.Text("AutoClearText"), "");
        EXPECT_EQ(window.Text("AutoLogOffText"), "");
        // The key text kept in the app must be empty too, not just the controls.
        EXPECT_TRUE(world.App().StrEncryptionKey.Empty());
    }
};

// A blank drive has no area entries, so the window shows a plan still to be made: one row of free
// space, and the tool area already taken off the capacity.
TEST_F(MainSettingsTest, ABlankDriveOpensAFirstSetupWithTheToolAreaKeptBack) {
    auto& drive = Start(sim::MakeBlankDrive("TVK0001"));
    auto& window = Window();
    auto& app = world.App();
    EXPECT_TRUE(window.IsVisible());
    EXPECT_TRUE(window.WasCentered());
    EXPECT_THAT(window.ComboItems("TovakDriveComboBox"), ElementsAre(FormatText(world.Text("IDS_DEVICE_ITEM"), {"0"})));
    EXPECT_EQ(window.ComboSelectedIndex("TovakDriveComboBox"), 0);
    EXPECT_FALSE(window.IsEnabled("TovakDriveComboBox"));
    EXPECT_TRUE(app.Flags.InitialSetting);
    EXPECT_FALSE(app.Flags.SecureAreaAlreadyExist);
    // 40960 sectors are 20 MB at 2048 sectors to the MB. The plan therefore starts from 8192 - 20
    // = 8172 MB, the figure that the total, the free capacity and the first disk's limit below all
    // repeat.
    EXPECT_EQ(app.Plan.TotalSectorCount, sim::kDefaultTotalSectors - 40960);
    EXPECT_EQ(window.Text("TotalCapacityText"), Mb(kDriveMb - 20, "IDS_TOTAL_CAPACITY"));
    EXPECT_EQ(window.Text("FreeCapacityText"), Mb(kDriveMb - 20, "IDS_FREE_CAPACITY"));
    EXPECT_EQ(app.Plan.AreaSettingsDiskCapacity[0], kDriveMb - 20);
    EXPECT_TRUE(window.IsEnabled("AreaSettingsButton"));
    // The table has no entry to show, yet it is not empty: a single row offers all sectors as free
    // area.
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Cell("ColumnIDDisk", 0), "Disk1");
    EXPECT_EQ(Cell("ColumnIDType", 0), world.Text("IDS_FREE_AREA"));
    EXPECT_EQ(Cell("ColumnIDCapacity", 0), world.Text("IDS_ALL_SECTORS"));
    EXPECT_EQ(Cell("ColumnIDOther", 0), "");
    EXPECT_GE(window.ControlNamed("AreaInfosTableView").tableReloads, 1);
    ExpectOptionsDisabled();
    EXPECT_FALSE(window.IsEnabled("EraseEncryptionKeyButton"));
    EXPECT_FALSE(window.IsEnabled("ShowRemainingTimeCheckBox"));
    EXPECT_FALSE(window.IsEnabled("MainSettingsOKButton"));  // no area plan accepted yet
    EXPECT_EQ(app.TextInputMode, 0);
    // The serial number and the first status belong to the launch, the area table and the second
    // status to the filling of the window. Without a secure area the fill stops there and reads
    // neither the hint nor the time status.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kSerialRead, kStatusRead, kAreaTableRead, kStatusRead));
    EXPECT_THAT(world.AlertMessages(), IsEmpty());
}

// Each value set in the state here is chosen to show in one control: the two periods, the kind of
// key, the hint bits and the second password.
TEST_F(MainSettingsTest, ASetUpDriveShowsItsSetupThroughTheSetupButton) {
    auto state = sim::MakeUnlockedDrive("TVK0002", TwoPasswords(), AppWorld::kStart);
    // Thirty days in seconds. That is above 999 minutes, so it shows as 30 with the unit tag 0 for
    // days.
    state.time.erasePeriod = 30 * 86400;
    // 600 seconds show as 10 minutes.
    state.time.idleLockPeriod = 600;
    // A key that was not generated selects tag 1 of the key radio button; a generated one selects
    // tag 0.
    state.encryption->autoKey = false;
    state.hint[tovak::kHintFlagsOffset] = 0x03;
    auto& drive = Start(std::move(state));
    // The launch stops at the UnlockingWindow for an unlocked drive. Its requests are dropped
    // here, so the list at the end holds just those of the fill.
    drive.ClearRequestLog();
    world.Toolkit().FindWindow("UnlockingWindow")->Click("UnlockingSetup");
    auto& window = Window();
    auto& app = world.App();
    EXPECT_TRUE(window.IsVisible());
    EXPECT_FALSE(app.Flags.InitialSetting);
    EXPECT_TRUE(app.Flags.SecureAreaAlreadyExist);
    EXPECT_TRUE(app.Flags.SecureAreaExist);
    EXPECT_FALSE(window.IsEnabled("AreaSettingsButton"));
    // The full 8192 MB, because the tool area is now an entry of its own in the table. The three
    // entries, 1024 + 7148 + 20 MB, use it up and leave 0 free.
    EXPECT_EQ(window.Text("TotalCapacityText"), Mb(kDriveMb, "IDS_TOTAL_CAPACITY"));
    EXPECT_EQ(window.Text("FreeCapacityText"), Mb(0, "IDS_FREE_CAPACITY"));
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Cell("ColumnIDType", 0), world.Text("IDS_NORMAL_AREA"));
    EXPECT_EQ(Cell("ColumnIDCapacity", 0), "1024MB");
    EXPECT_EQ(Cell("ColumnIDDisk", 1), "Disk2");
    EXPECT_EQ(Cell("ColumnIDType", 1), world.Text("IDS_SECURE_AREA"));
    EXPECT_EQ(Cell("ColumnIDCapacity", 1), std::to_string(kDriveMb - 1024 - 20) + "MB");
    EXPECT_EQ(Cell("ColumnIDCapacity", 2), "20MB");
    // The key of an existing secure area is only shown.
    EXPECT_FALSE(window.IsEnabled("EncryptionKeyAutoManualSelectRadioButton"));
    EXPECT_FALSE(window.IsEnabled("EncryptionKeyButton"));
    EXPECT_EQ(window.SelectedRadioTag("EncryptionKeyAutoManualSelectRadioButton"), 1);
    EXPECT_TRUE(window.IsEnabled("PasswordSettingsButton"));
    EXPECT_TRUE(app.PasswordSettingsParameters.Use1stAnd2ndPassword);
    EXPECT_TRUE(window.IsEnabled("EraseEncryptionKeyButton"));
    EXPECT_TRUE(window.IsEnabled("ShowRemainingTimeCheckBox"));
    EXPECT_TRUE(window.IsChecked("ShowRemainingTimeCheckBox"));  // bit 0 of 0x03
    EXPECT_TRUE(window.IsChecked("AutoClearEnabledCheckBox"));
    EXPECT_EQ(window.SelectedRadioTag("AutoClearDaysOrMinutesRadioButton"), 0);
    EXPECT_EQ(window.Text("AutoClearText"), "30");
    EXPECT_TRUE(window.IsChecked("AutoLogOffEnabledCheckBox"));
    EXPECT_EQ(window.Text("AutoLogOffText"), "10");
    EXPECT_TRUE(window.IsEnabled("AutoLogOffText"));
    EXPECT_FALSE(window.IsEnabled("MainSettingsOKButton"));  // nothing changed yet
    // With a usable secure area the fill goes on past the status to the hint, for the
    // remaining-time box, and to the time status, for the two periods.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kAreaTableRead, kStatusRead, kHintRead, kTimeStatusRead));
}

// The counterpart of the test above: a generated key, one password and a hint whose bit 0 is not
// set.
TEST_F(MainSettingsTest, ADriveWithAGeneratedKeyAndOnePasswordShowsThem) {
    StartFromSetupButton(sim::MakeUnlockedDrive("TVK0003", OnePassword(), AppWorld::kStart));
    EXPECT_EQ(Window().SelectedRadioTag("EncryptionKeyAutoManualSelectRadioButton"), 0);
    EXPECT_FALSE(world.App().PasswordSettingsParameters.Use1stAnd2ndPassword);
    EXPECT_FALSE(Window().IsChecked("ShowRemainingTimeCheckBox"));
}

struct PeriodCase {
    // Both periods are in seconds, and 0 means that the function is off.
    std::uint32_t erase;
    // Sixteen bits hold at most 65535 seconds, so 999 minutes, 59940 seconds, still fit.
    std::uint16_t idle;
    // Also the expected enabled state of the unit button and the text field, which follow the box.
    bool autoClearChecked;
    // 1 for minutes, 0 for days; an erase period of 0 shows as 0 as well.
    int unitTag;
    const char* autoClearText;
    bool autoLogOffChecked;
    const char* autoLogOffText;
};

class PeriodRoundingTest : public MainSettingsTest, public testing::WithParamInterface<PeriodCase> {};

// Erase periods up to 999 minutes show in minutes, longer ones in whole days; both round down.
TEST_P(PeriodRoundingTest, ThePeriodsShowInTheirUnitRoundedDown) {
    const auto& c = GetParam();
    auto state = sim::MakeUnlockedDrive("TVK0004", OnePassword(), AppWorld::kStart);
    state.time.erasePeriod = c.erase;
    state.time.idleLockPeriod = c.idle;
    StartFromSetupButton(std::move(state));
    auto& window = Window();
    EXPECT_EQ(window.IsChecked("AutoClearEnabledCheckBox"), c.autoClearChecked);
    // The box itself stays enabled with a period of 0, as it is the way to switch the function on.
    EXPECT_TRUE(window.IsEnabled("AutoClearEnabledCheckBox"));
    EXPECT_EQ(window.IsEnabled("AutoClearDaysOrMinutesRadioButton"), c.autoClearChecked);
    EXPECT_EQ(window.IsEnabled("AutoClearText"), c.autoClearChecked);
    EXPECT_EQ(window.SelectedRadioTag("AutoClearDaysOrMinutesRadioButton"), c.unitTag);
    EXPECT_EQ(window.Text("AutoClearText"), c.autoClearText);
    EXPECT_EQ(window.IsChecked("AutoLogOffEnabledCheckBox"), c.autoLogOffChecked);
    EXPECT_EQ(window.IsEnabled("AutoLogOffText"), c.autoLogOffChecked);
    EXPECT_EQ(window.Text("AutoLogOffText"), c.autoLogOffText);
}

// The first two rows lie on either side of the limit: 59940 / 60 = 999 minutes, while one second
// more turns to days and gives 59941 / 86400 = 0. Rounding down to 0 does not clear the box: an
// idle period of 59 seconds shows 0 but stays checked. A true 0 unchecks both boxes and leaves the
// texts empty.
INSTANTIATE_TEST_SUITE_P(Periods,
                         PeriodRoundingTest,
                         testing::Values(PeriodCase{59940, 119, true, 1, "999", true, "1"},
                                         PeriodCase{59941, 60, true, 0, "0", true, "1"},
                                         PeriodCase{86400, 59940, true, 0, "1", true, "999"},
                                         PeriodCase{90, 59, true, 1, "1", true, "0"},
                                         PeriodCase{0, 0, false, 0, "", false, ""}));

// The entries cover a type without a name of its own, an entry of no sectors and one that is not a
// whole number of MB.
TEST_F(MainSettingsTest, TheTableShowsEveryEntryItsCellsAndSubtractsEachFromTheFree) {
    auto state = sim::MakeBlankDrive("TVK0005");
    // Type 0x0C has no text of its own, so the cell shows the code in hexadecimal with an h: 0Ch.
    // 2048 * 10 sectors make its 10 MB.
    state.areas = {sim::MakeAreaEntry(0x0C, kCommitted, 0, 2048 * 10),
                   sim::MakeAreaEntry(AreaEntryView::kTypeNormal, kCommitted, 2048 * 10, 0),
                   sim::MakeAreaEntry(AreaEntryView::kTypeNormal, kCommitted, 2048 * 10, 2048 * 5 + 100),
                   sim::MakeAreaEntry(AreaEntryView::kTypeNormal, kCommitted, 2048 * 16, 2048),
                   sim::MakeAreaEntry(AreaEntryView::kTypeNormal, kCommitted, 2048 * 17, 2048),
                   sim::MakeAreaEntry(AreaEntryView::kTypeNormal, kCommitted, 2048 * 18, 2048 * 2)};
    Start(std::move(state));
    // The empty entry keeps its row, so the rows after it keep their numbers and the sixth entry
    // is still Disk6.
    ASSERT_EQ(Rows(), 6);
    EXPECT_EQ(Cell("ColumnIDType", 0), "0Ch");
    EXPECT_EQ(Cell("ColumnIDCapacity", 0), "10MB");
    for (const char* column : {"ColumnIDDisk", "ColumnIDType", "ColumnIDCapacity"}) {
        EXPECT_EQ(Cell(column, 1), "") << column;  // a sector count of 0
    }
    EXPECT_EQ(Cell("ColumnIDCapacity", 2), "5MB");
    EXPECT_EQ(Cell("ColumnIDDisk", 5), "Disk6");
    EXPECT_EQ(Cell("ColumnIDCapacity", 5), "2MB");
    // Row 6 is one past the last of the six and yields an empty text.
    EXPECT_EQ(Cell("ColumnIDDisk", 6), "");
    EXPECT_FALSE(world.App().Flags.InitialSetting);
    // A drive that is set up keeps no tool area back. 10 + 0 + 5 MB and 100 sectors + 1 + 1 + 2 MB: the 100
    // sectors round the free capacity down.
    EXPECT_EQ(Window().Text("TotalCapacityText"), Mb(kDriveMb, "IDS_TOTAL_CAPACITY"));
    // 8192 - 19 = 8173 MB would remain, but the 100 sectors take a piece of the last one, so 8172
    // whole MB are shown.
    EXPECT_EQ(Window().Text("FreeCapacityText"), Mb(kDriveMb - 19 - 1, "IDS_FREE_CAPACITY"));
    ExpectOptionsDisabled();  // no secure area
}

// Twelve entries fill the 256-byte table: every one of them is a row.
TEST_F(MainSettingsTest, AFullTableShowsAllTwelveEntries) {
    auto state = sim::MakeBlankDrive("TVK0017");
    state.areas.clear();
    for (std::uint64_t i = 0; i < 12; ++i) {
        // Areas of 1 MB lying end to end: entry i starts at sector i * 2048, so the twelve take 12
        // MB and leave 8180.
        state.areas.push_back(sim::MakeAreaEntry(AreaEntryView::kTypeNormal, kCommitted, i * 2048, 2048));
    }
    Start(std::move(state));
    ASSERT_EQ(Rows(), 12);
    EXPECT_EQ(Cell("ColumnIDDisk", 11), "Disk12");
    EXPECT_EQ(Cell("ColumnIDCapacity", 11), "1MB");
    EXPECT_EQ(Window().Text("FreeCapacityText"), Mb(kDriveMb - 12, "IDS_FREE_CAPACITY"));
}

// The first entry alone uses up the drive. Subtracting the second from the 0 that is left would
// wrap an unsigned count round to a huge capacity, so the result has to stop at 0.
TEST_F(MainSettingsTest, EntriesLargerThanTheDriveLeaveNoFreeCapacityInsteadOfWrapping) {
    auto state = sim::MakeBlankDrive("TVK0006");
    state.areas = {sim::MakeAreaEntry(AreaEntryView::kTypeNormal, kCommitted, 0, sim::kDefaultTotalSectors),
                   sim::MakeAreaEntry(AreaEntryView::kTypeNormal, kCommitted, 0, 0x7FFFFFFFFFFFFFFFull)};
    Start(std::move(state));
    EXPECT_EQ(Window().Text("FreeCapacityText"), Mb(0, "IDS_FREE_CAPACITY"));
}

// A drive in the full-lock state has lost its key: with its secure area, it offers nothing but a new setup.
TEST_F(MainSettingsTest, AFullLockDriveWithASecureAreaHasEveryOptionDisabled) {
    // The launch itself reports the lost key and then leads to the settings, with no click in
    // between.
    auto& drive = Start(sim::MakeKeyLostDrive("TVK0007", OnePassword(), AppWorld::kStart));
    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_TOVAK_DRIVE_LOST")));
    EXPECT_TRUE(Window().IsVisible());
    // The secure area is still in the table, so it is the drive's state and not a missing area
    // that disables the options.
    EXPECT_TRUE(world.App().Flags.SecureAreaExist);
    ExpectOptionsDisabled();
    EXPECT_FALSE(Window().IsEnabled("EraseEncryptionKeyButton"));
    // The time status read here belongs to the launch, before the area table. The fill ends after
    // its own status read, since a drive without its key has no settings to show.
    EXPECT_THAT(AppWorld::Requests(drive),
                ElementsAre(kSerialRead, kStatusRead, kTimeStatusRead, kAreaTableRead, kStatusRead));
}

struct FailedReadCase {
    const char* name;
    // The command that fails once; the reads ahead of it in the fill succeed.
    std::uint8_t command;
    // Everything sent from the click on, including the status read that follows the failed
    // request.
    std::vector<std::string> requests;
};

class FailedFillTest : public MainSettingsTest, public testing::WithParamInterface<FailedReadCase> {};

// A failed read of the fill is shown, and the window is not: the run ends rather than leave no window.
TEST_P(FailedFillTest, AFailedReadShowsTheFailureAndEndsTheRunWithoutTheWindow) {
    const auto& c = GetParam();
    // Started step by step, because the failure has to be set between the launch and the click.
    // The launch reads the status too and would otherwise use up the failure meant for the fill.
    auto& drive = world.AddDrive(sim::MakeUnlockedDrive("TVK0008", OnePassword(), AppWorld::kStart));
    world.App().showRealWindows = true;
    world.App().ApplicationDidFinishLaunching();
    drive.ClearRequestLog();
    drive.FailNextCommand(c.command, sim::Fault{platform::kStatusStall, sim::kSenseInvalidField});
    world.Toolkit().FindWindow("UnlockingWindow")->Click("UnlockingSetup");
    EXPECT_FALSE(Window().IsVisible());
    EXPECT_TRUE(world.Loop().QuitCalled());
    EXPECT_EQ(world.AlertMessages().size(), 1u);
    // Shows where the fill broke off: no further read of the fill comes after the failed one.
    EXPECT_EQ(AppWorld::Requests(drive), c.requests);
}

// In the Status case the two status reads at the end are the failed one and the one made to
// explain it. The hint read has no case here because its failure does not stop the fill.
INSTANTIATE_TEST_SUITE_P(
    Reads,
    FailedFillTest,
    testing::Values(FailedReadCase{"AreaTable", tovak::kCmdGetAreaInfos, {kAreaTableRead, kStatusRead}},
                    FailedReadCase{"Status", tovak::kCmdGetDeviceStatus, {kAreaTableRead, kStatusRead, kStatusRead}},
                    FailedReadCase{"TimeStatus",
                                   tovak::kCmdGetTimeStatus,
                                   {kAreaTableRead, kStatusRead, kHintRead, kTimeStatusRead, kStatusRead}}),
    [](const testing::TestParamInfo<FailedReadCase>& test) { return std::string(test.param.name); });

TEST_F(MainSettingsTest, CancelEndsTheApplication) {
    Start(sim::MakeBlankDrive("TVK0009"));
    Window().Click("MainSettingsCancelButton");
    EXPECT_TRUE(world.Loop().QuitCalled());
}

// The drive's clock runs an hour behind the computer's; both are shown in the computer's zone, UTC+9.
TEST_F(MainSettingsTest, TheTimerWritesBothClocksIntoTheWindow) {
    auto state = sim::MakeBlankDrive("TVK0010");
    // The computer's clock stands at 09:07:45 UTC. One second and nine hours on it shows 18:07:46,
    // and the drive, 3600 seconds behind, 17:07:46.
    state.time.offsetSeconds = -3600;
    world.Clock().SetUtcOffset(9 * 3600);
    Start(std::move(state));
    // The fill leaves the clock texts empty; the first timer tick writes them.
    EXPECT_EQ(Window().Text("PCTimeText"), "");
    world.Loop().AdvanceSeconds(1);
    EXPECT_EQ(Window().Text("PCTimeText"), "2026/03/05 18:07:46");
    EXPECT_EQ(Window().Text("DeviceTimeText"), "2026/03/05 17:07:46");
}

// The clock block carries the UTC fields of the moment (2026-03-05 09:07:45 UTC), whatever the time zone.
constexpr const char* kSetTimeRequest = "40 BB 0000 0000 0007 data=07EA030509072D";

TEST_F(MainSettingsTest, SetTimeWithAValidClockSetsItQuietlyAndKeepsTheWindow) {
    auto& drive = Start(sim::MakeBlankDrive("TVK0011"));
    // Nine hours of offset would show in the request if local time were sent; the hour byte stays
    // 09.
    world.Clock().SetUtcOffset(9 * 3600);
    // An error of an hour that is put in after the start, so the offset of 0 at the end can come
    // from nothing but the request.
    drive.MutableState().time.offsetSeconds = -3600;
    drive.ClearRequestLog();
    Window().Click("MainSettingsSetTimeButton");
    // 07EA is the year 2026, and the last byte 2D is second 45. No other request goes with it.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kSetTimeRequest));
    EXPECT_EQ(drive.State().time.offsetSeconds, 0);
    EXPECT_THAT(world.AlertMessages(), IsEmpty());
    EXPECT_FALSE(world.Loop().QuitCalled());
    EXPECT_TRUE(Window().IsVisible());
}

// The button's effect depends on what the last tick found: after an invalid clock, setting the
// time confirms it with a message and ends the run, where a valid clock lets the window stay.
TEST_F(MainSettingsTest, SetTimeAfterTheTimerSawTheClockInvalidEndsTheRun) {
    auto state = sim::MakeBlankDrive("TVK0012");
    state.time.clockValid = false;
    auto& drive = Start(std::move(state));
    world.Loop().AdvanceSeconds(1);
    // The precondition of the test: the app learns of the invalid clock from the tick, so without
    // the second that passed above the button would take the quiet path.
    ASSERT_TRUE(world.App().TimeStatusInvalid);
    drive.ClearRequestLog();
    Window().Click("MainSettingsSetTimeButton");
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre("40 BB 0000 0000 0007 data=07EA030509072E"));  // a second on
    EXPECT_TRUE(drive.State().time.clockValid);
    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_TIME_SYNC_COMPLETE")));
    EXPECT_TRUE(world.Loop().QuitCalled());
}

TEST_F(MainSettingsTest, AFailedSetTimeIsShownAndTheWindowStays) {
    auto& drive = Start(sim::MakeBlankDrive("TVK0013"));
    drive.ClearRequestLog();
    drive.FailNextCommand(tovak::kCmdSetCurrentTime, sim::Fault{platform::kStatusStall, sim::kSenseInvalidField});
    Window().Click("MainSettingsSetTimeButton");
    // The failed request is followed by a status read, as after other failed commands, and the
    // time is not sent again.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kSetTimeRequest, kStatusRead));
    EXPECT_EQ(world.AlertMessages().size(), 1u);
    EXPECT_FALSE(world.Loop().QuitCalled());
    EXPECT_TRUE(Window().IsVisible());
}

// The remaining-time choice lives in bit 0 of the drive's hint byte 4095, written with flag 1; the other bits are
// written as 0.
TEST_F(MainSettingsTest, TheRemainingTimeBoxIsReadFromAndWrittenToTheHintByte) {
    auto state = sim::MakeUnlockedDrive("TVK0014", OnePassword(), AppWorld::kStart);
    // Bit 1 is set along with bit 0, so that the write below can show that it is not carried over.
    state.hint[tovak::kHintFlagsOffset] = 0x03;
    auto& drive = StartFromSetupButton(std::move(state));
    ASSERT_TRUE(Window().IsChecked("ShowRemainingTimeCheckBox"));
    drive.ClearRequestLog();
    // Called directly, so the write is tested without going through the OK button. The box is
    // still checked, and 0x03 becomes 0x01.
    world.App().UpdateUserDefaultsShowRemainingTime();
    EXPECT_EQ(drive.State().hint[tovak::kHintFlagsOffset], 0x01);
    Window().Click("ShowRemainingTimeCheckBox");
    world.App().UpdateUserDefaultsShowRemainingTime();
    EXPECT_EQ(drive.State().hint[tovak::kHintFlagsOffset], 0x00);
    // 0FFF is the offset 4095 and the last 0001 the length, so a single byte is written each time
    // and the rest of the hint is left as it is.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre("40 B7 0001 0FFF 0001 data=01", "40 B7 0001 0FFF 0001 data=00"));
}

TEST_F(MainSettingsTest, AFailedHintReadShowsTheBoxUncheckedWithoutAMessage) {
    auto state = sim::MakeUnlockedDrive("TVK0015", OnePassword(), AppWorld::kStart);
    // The bit is set on the drive, so an unchecked box can come from the failed read alone and not
    // from the stored choice.
    state.hint[tovak::kHintFlagsOffset] = 0x01;
    auto& drive = Start(std::move(state));
    drive.FailNextCommand(tovak::kCmdReadHintData, sim::Fault{platform::kStatusStall, sim::kSenseInvalidField});
    world.Toolkit().FindWindow("UnlockingWindow")->Click("UnlockingSetup");
    EXPECT_TRUE(Window().IsVisible());
    EXPECT_FALSE(Window().IsChecked("ShowRemainingTimeCheckBox"));
    // The box can still be used: a failed read hides the stored choice but does not take the
    // setting away.
    EXPECT_TRUE(Window().IsEnabled("ShowRemainingTimeCheckBox"));
    EXPECT_THAT(world.AlertMessages(), IsEmpty());
}

// Timer ticks wait while a dialog runs and come when it closes.
TEST_F(MainSettingsTest, TheTimerWaitsWhileADialogRuns) {
    auto& drive = Start(sim::MakeBlankDrive("TVK0016"));
    // A value that the window never shows, so the check below fails if the dialog did not run at
    // all.
    std::string clockDuringTheDialog = "unset";
    // Has to be registered before the click, which returns when the dialog has closed. The click
    // on Cancel inside is what closes it.
    world.Toolkit().OnModalRun("AreaSettingsWindow", [&](platform::HeadlessWindow& dialog) {
        world.Loop().AdvanceSeconds(3);
        clockDuringTheDialog = Window().Text("PCTimeText");
        dialog.Click("AreaSettingsCancelButton");
    });
    drive.ClearRequestLog();
    Window().Click("AreaSettingsButton");
    EXPECT_EQ(clockDuringTheDialog, "");
    EXPECT_THAT(AppWorld::Requests(drive), IsEmpty());
    // The three seconds that passed during the dialog come as one tick: a single time status read
    // follows, not three.
    world.Loop().RunPending();
    EXPECT_NE(Window().Text("PCTimeText"), "");
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kTimeStatusRead));
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "device/TOVAKctrl.h"
#include "sim/Hex.h"
#include "support/AppFixture.h"
#include "support/SettingsFlowFixture.h"

// The application against the simulated drive's strict rules: each rule that a lenient simulator would let
// pass is met by a flow here.
namespace {

using settings_flow::kAreaReset;
using settings_flow::kEraseOff;
using settings_flow::kHintCleared;
using settings_flow::kIdleLockOff;
using settings_flow::kSpinUpPoll;
using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::AppWorld;
using testing_support::BlockOf;
using testing_support::kAreaTableRead;
using testing_support::kLogoutRequest;
using testing_support::kStatusRead;

// Every drive of the application's tests returns its records with the ignored bytes and bits set, so that
// every flow's reading of them is tested with a reader that forgets a mask.
TEST(StrictDriveAppTest, TheApplicationsDrivesFillTheIgnoredBitsOfTheirRecords) {
    AppWorld world;
    auto& drive = world.AddDrive(sim::MakeTwoPasswordDrive("TVK0001", BlockOf("a"), BlockOf("b"), 3, AppWorld::kStart));
    tovak::DeviceStatusRecord status;
    ASSERT_EQ(XDEV07_GetDeviceStatus(&drive, status.bytes.data(), status.kLength, 0), platform::kStatusSuccess);
    EXPECT_NE(status.bytes[0], 0);
    EXPECT_EQ(status.SecurityFlags() & 0x38, 0x38);

    // The dispatch still sees a locked drive with two passwords, and asks for the first.
    world.App().ApplicationDidFinishLaunching();
    ASSERT_EQ(world.App().opened.size(), 1u);
    EXPECT_THAT(world.App().opened[0], testing::StartsWith("Authenticate first "));
}

// The drive answers only status reads while its media spins up: a clear-all that did not wait would be
// refused. The media that has spun up reports itself ready with 0xFF.
TEST(StrictDriveAppTest, AClearAllWaitsForTheMediaBeforeItsFirstCommand) {
    settings_flow::SettingsFlow flow;
    auto& drive =
        flow.OpenSettings(sim::MakeUnlockedDrive(flow.kSerial, {BlockOf("pw1"), BlockOf("pw2"), 3}, AppWorld::kStart));
    drive.SetResetTakenWhenUnlocked(true);
    drive.MutableState().mediaNotReadyReads = 2;
    flow.world.Toolkit().AnswerNextAlert(platform::kAlertAlternate);
    flow.Settings().Click("MainSettingsClearAllButton");

    EXPECT_THAT(
        flow.Requests(drive),
        ElementsAre(
            kSpinUpPoll, kSpinUpPoll, kSpinUpPoll, kStatusRead, kEraseOff, kIdleLockOff, kHintCleared, kAreaReset));
    EXPECT_TRUE(std::all_of(drive.RequestLog().begin(), drive.RequestLog().end(), [](const auto& request) {
        return request.status == platform::kStatusSuccess;
    }));
    EXPECT_EQ(drive.RequestLog()[2].data.at(7), 0xFF);
    EXPECT_TRUE(sim::IsFactoryLayout(drive.State().areas));
    EXPECT_TRUE(flow.world.Loop().QuitCalled());
}

// The drive refuses a logout unless it is unlocked: a drive that locked itself before the log-off reached it
// is where the owner wanted it, and is not reported as left unlocked.
TEST(StrictDriveAppTest, ALogoffOfADriveThatLockedItselfIsRefusedAndNotReported) {
    settings_flow::SettingsFlow flow;
    auto& drive =
        flow.OpenSettings(sim::MakeUnlockedDrive(flow.kSerial, {BlockOf("pw"), std::nullopt, 0}, AppWorld::kStart));
    drive.MutableState().securityState = tovak::kStateLockedFinalStage;
    flow.world.App().LogOffAndQuit();

    EXPECT_THAT(flow.Requests(drive), ElementsAre(kAreaTableRead, kLogoutRequest, kStatusRead));
    EXPECT_EQ(drive.RequestLog()[1].status, platform::kStatusStall);
    EXPECT_THAT(flow.world.AlertMessages(), IsEmpty());
    EXPECT_TRUE(flow.world.Loop().QuitCalled());
}

// Either answer of the drive to the try that uses up the last trial ends with the drive reported lost.
class LastTrialTest : public testing::TestWithParam<sim::LastTrialAnswer> {};

TEST_P(LastTrialTest, ReportsTheDriveLostAndEnds) {
    AppWorld world;
    auto& drive =
        world.AddDrive(sim::MakeTwoPasswordDrive("TVK0002", BlockOf("first"), BlockOf("second"), 1, AppWorld::kStart));
    drive.SetLastTrialAnswer(GetParam());
    world.App().showRealWindows = true;
    world.App().ApplicationDidFinishLaunching();
    auto& window = *world.Toolkit().FindWindow("AuthenticateWindow");
    window.TypeText("AuthenticateTextField", "first");
    window.Click("AuthenticateSubmit");
    window.TypeText("AuthenticateTextField", "not it");
    window.Click("AuthenticateSubmit");

    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_TOVAK_DRIVE_LOST")));
    EXPECT_EQ(drive.State().securityState, tovak::kStateFullLock);
    EXPECT_FALSE(window.IsVisible());
    EXPECT_TRUE(world.Loop().QuitCalled());
}

INSTANTIATE_TEST_SUITE_P(Answers,
                         LastTrialTest,
                         testing::Values(sim::LastTrialAnswer::kSecurityError,
                                         sim::LastTrialAnswer::kAuthenticationFailed),
                         [](const testing::TestParamInfo<sim::LastTrialAnswer>& answer) {
                             return answer.param == sim::LastTrialAnswer::kSecurityError ? "SecurityError"
                                                                                         : "AuthenticationFailed";
                         });

// The drive refuses a typed key of zeros, so the key dialog never takes one: a setup would stop half-way.
TEST(StrictDriveAppTest, TheKeyDialogTakesNoKeyOfZeros) {
    AppWorld world;
    world.AddDrive(sim::MakeBlankDrive("TVK0003"));
    world.App().showRealWindows = true;
    world.App().ApplicationDidFinishLaunching();
    std::vector<bool> enabled;
    world.Toolkit().OnModalRun("EncryptionKeyWindow", [&enabled](platform::HeadlessWindow& dialog) {
        for (const std::string& key :
             {std::string("00"), std::string(128, '0'), std::string("0001"), std::string("a0")}) {
            dialog.TypeText("EncryptionKeyText", key);
            enabled.push_back(dialog.IsEnabled("EncryptionKeyOKButton"));
        }
        dialog.Click("EncryptionKeyCancelButton");
    });
    world.App().MainSettingsEncryptionKeyAction();
    EXPECT_THAT(enabled, ElementsAre(false, false, true, true));
}

}  // namespace

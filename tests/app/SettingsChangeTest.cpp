// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/TextFormat.h"
#include "support/SettingsFlowFixture.h"

namespace {

using settings_flow::ChangeFormRequest;
using settings_flow::ErasePeriodRequest;
using settings_flow::HintWrite;
using settings_flow::IdleLockRequest;
using settings_flow::kStatusRead;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using testing_support::AppWorld;
using testing_support::BlockOf;

constexpr std::uint8_t kChangeOne = 0x06;
constexpr std::uint8_t kChangeBoth = 0x0F;
// The preset drives' erase period, 30 days, as the window shows it and sends it back.
const std::string kThirtyDays = ErasePeriodRequest(30 * 86400);
const std::string kIdleLockOff = IdleLockRequest(0);

struct ChangeFlow : settings_flow::SettingsFlow {
    sim::SimDrive& OpenOnePasswordDrive() {
        return OpenSettings(sim::MakeUnlockedDrive(kSerial, {BlockOf("old1"), std::nullopt, 0}, AppWorld::kStart));
    }
    sim::SimDrive& OpenTwoPasswordDrive() {
        return OpenSettings(sim::MakeUnlockedDrive(kSerial, {BlockOf("old1"), BlockOf("old2"), 3}, AppWorld::kStart));
    }
    void PressOK() {
        ASSERT_TRUE(Settings().IsEnabled("MainSettingsOKButton"));
        Settings().Click("MainSettingsOKButton");
    }
    // After a failure the window stays open with OK enabled again, and the run goes on.
    void ExpectStillOpen() {
        EXPECT_TRUE(Settings().IsVisible());
        EXPECT_TRUE(Settings().IsEnabled("MainSettingsOKButton"));
        EXPECT_FALSE(world.Loop().QuitCalled());
    }
};

TEST(SettingsChangeTest, OnePasswordChangeSendsOneFormAndBothPeriodsThenEnds) {
    ChangeFlow flow;
    auto& drive = flow.OpenOnePasswordDrive();
    flow.ChangePasswords({"old1", "new1", "", "", ""});
    flow.PressOK();

    EXPECT_THAT(
        flow.Requests(drive),
        ElementsAre(
            ChangeFormRequest(kChangeOne, 0, {"new1", "old1"}, 72), kThirtyDays, kIdleLockOff, HintWrite(false)));
    EXPECT_THAT(flow.world.AlertMessages(), IsEmpty());
    EXPECT_EQ(drive.State().passwords.first, BlockOf("new1"));
    EXPECT_TRUE(flow.world.Loop().QuitCalled());
}

TEST(SettingsChangeTest, TwoPasswordChangeSendsTheSecondWithItsTrialsThenBoth) {
    ChangeFlow flow;
    auto& drive = flow.OpenTwoPasswordDrive();
    flow.ChangePasswords({"old1", "new1", "old2", "new2", "12"});
    flow.PressOK();

    EXPECT_THAT(flow.Requests(drive),
                ElementsAre(ChangeFormRequest(kChangeOne, 12, {"new2", "old2"}, 72),
                            ChangeFormRequest(kChangeBoth, 0, {"new1", "old1", "new2"}, 104),
                            kThirtyDays,
                            kIdleLockOff,
                            HintWrite(false)));
    EXPECT_EQ(drive.State().passwords.first, BlockOf("new1"));
    EXPECT_EQ(drive.State().passwords.second, BlockOf("new2"));
    EXPECT_EQ(drive.State().passwords.trials, 12);
    EXPECT_TRUE(flow.world.Loop().QuitCalled());
}

// A wrong current password: the drive refuses the form, a second later its sense data says why, and the
// message names the password; nothing after the refused form is sent.
TEST(SettingsChangeTest, AWrongCurrentPasswordIsNamedAfterASecondAndStopsTheChange) {
    struct Case {
        const char* name;
        bool twoPasswords;
        settings_flow::PasswordChange typed;
        const char* message;
        int formsSent;
        const char* inForce;  // the note on the passwords the drive took before the refusal, if any
    };
    const Case cases[] = {
        {"OnlyPassword", false, {"wrong", "new1", "", "", ""}, "IDS_ERR_CURRENT_1ST_PASSWORD_INVALID", 1, nullptr},
        {"SecondOfTwo",
         true,
         {"old1", "new1", "wrong", "new2", "5"},
         "IDS_ERR_CURRENT_2ND_PASSWORD_INVALID",
         1,
         nullptr},
        {"FirstOfTwo",
         true,
         {"wrong", "new1", "old2", "new2", "5"},
         "IDS_ERR_CURRENT_1ST_PASSWORD_INVALID_2ND_SET",
         2,
         "IDS_CHANGE_2ND_PASSWORD_IN_FORCE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeFlow flow;
        auto& drive = c.twoPasswords ? flow.OpenTwoPasswordDrive() : flow.OpenOnePasswordDrive();
        flow.ChangePasswords(c.typed);
        const auto pressed = flow.world.Clock().Now();
        flow.PressOK();

        const auto requests = flow.Requests(drive);
        ASSERT_EQ(requests.size(), static_cast<std::size_t>(c.formsSent + 1));
        EXPECT_EQ(requests.back(), kStatusRead);
        EXPECT_EQ(drive.RequestLog().back().time - drive.RequestLog()[static_cast<std::size_t>(c.formsSent - 1)].time,
                  1);
        EXPECT_EQ(flow.world.Clock().Now() - pressed, 1);
        EXPECT_THAT(flow.world.AlertMessages(),
                    ElementsAre(flow.world.Text(c.message) +
                                (c.inForce != nullptr ? "\n\n" + flow.world.Text(c.inForce) : "")));
        flow.ExpectStillOpen();
    }
}

TEST(SettingsChangeTest, ARefusedFirstOfTwoLeavesTheNewSecondPasswordAndSaysSo) {
    ChangeFlow flow;
    auto& drive = flow.OpenTwoPasswordDrive();
    flow.ChangePasswords({"wrong", "new1", "old2", "new2", "7"});
    flow.PressOK();

    EXPECT_EQ(drive.State().passwords.first, BlockOf("old1"));
    EXPECT_EQ(drive.State().passwords.second, BlockOf("new2"));
    EXPECT_EQ(drive.State().passwords.trials, 7);
    const auto message = flow.world.AlertMessages().at(0);
    EXPECT_THAT(message, testing::HasSubstr("second password"));
    EXPECT_THAT(message, testing::Not(testing::HasSubstr("Nothing has been changed")));
}

TEST(SettingsChangeTest, ARefusalThatIsNotAnIllegalRequestIsACommandFailure) {
    ChangeFlow flow;
    auto& drive = flow.OpenOnePasswordDrive();
    drive.FailNextCommand(0xB1, {platform::kStatusStall, sim::Sense{0x02, 0x74, 0x40}});
    flow.ChangePasswords({"old1", "new1", "", "", ""});
    flow.PressOK();

    EXPECT_THAT(flow.Requests(drive), ElementsAre(ChangeFormRequest(kChangeOne, 0, {"new1", "old1"}, 72), kStatusRead));
    EXPECT_THAT(flow.world.AlertMessages(),
                ElementsAre(FormatText(flow.world.Text("IDS_COMMAND_FAIL_WITH_SENSE_INFO"), {"2", "116", "64"})));
    flow.ExpectStillOpen();
}

TEST(SettingsChangeTest, OnlyTheRemainingTimeBoxTouchedSendsBothPeriodsAsShown) {
    ChangeFlow flow;
    auto state = sim::MakeUnlockedDrive(ChangeFlow::kSerial, {BlockOf("old1"), std::nullopt, 0}, AppWorld::kStart);
    state.time.idleLockPeriod = 1800;
    auto& drive = flow.OpenSettings(state);
    flow.Settings().Click("ShowRemainingTimeCheckBox");
    flow.PressOK();

    EXPECT_THAT(flow.Requests(drive), ElementsAre(kThirtyDays, IdleLockRequest(1800), HintWrite(true)));
    EXPECT_TRUE(flow.world.Loop().QuitCalled());
}

// The window shows the periods in whole days or minutes, and cannot show some at all (under a minute, or
// between 999 minutes and a day). A change sends back the drive's own value of every period whose fields the
// owner left as they were shown, so that a protection is never switched off or shortened unasked; a period
// whose fields were touched goes as the window holds it.
TEST(SettingsChangeTest, APeriodWhoseFieldsWereNotTouchedGoesBackAsTheDriveHoldsIt) {
    struct Case {
        std::uint32_t erasePeriod;
        std::uint16_t idleLockPeriod;
        std::string typedAutoLogOff;  // empty: the owner changes only the password
        std::uint32_t erasePeriodSent;
        std::uint16_t idleLockPeriodSent;
    };
    const Case cases[] = {
        {90, 119, "", 90, 119},
        {86400 + 3600, 0, "", 86400 + 3600, 0},
        {59940, 59940, "", 59940, 59940},
        {59941, 60, "", 59941, 60},  // shown as 0 days
        {30, 30, "", 30, 30},        // shown as 0 minutes
        {90, 30, "5", 90, 300},      // typing in one period's field leaves the other's as the drive holds it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.erasePeriod << " " << c.idleLockPeriod << " " << c.typedAutoLogOff);
        ChangeFlow flow;
        auto state = sim::MakeUnlockedDrive(ChangeFlow::kSerial, {BlockOf("old1"), std::nullopt, 0}, AppWorld::kStart);
        state.time.erasePeriod = c.erasePeriod;
        state.time.idleLockPeriod = c.idleLockPeriod;
        auto& drive = flow.OpenSettings(state);
        flow.ChangePasswords({"old1", "new1", "", "", ""});
        if (!c.typedAutoLogOff.empty()) {
            flow.Settings().TypeText("AutoLogOffText", c.typedAutoLogOff);
        }
        flow.PressOK();

        EXPECT_THAT(flow.Requests(drive),
                    ElementsAre(ChangeFormRequest(kChangeOne, 0, {"new1", "old1"}, 72),
                                ErasePeriodRequest(c.erasePeriodSent),
                                IdleLockRequest(c.idleLockPeriodSent),
                                HintWrite(false)));
        EXPECT_EQ(drive.State().time.erasePeriod, c.erasePeriodSent);
    }
}

TEST(SettingsChangeTest, PeriodsTypedInTheWindowAreSentInSeconds) {
    ChangeFlow flow;
    auto& drive = flow.OpenOnePasswordDrive();
    auto& window = flow.Settings();
    window.PickRadioTag("AutoClearDaysOrMinutesRadioButton", 1);
    window.TypeText("AutoClearText", "15");
    window.Click("AutoLogOffEnabledCheckBox");
    window.TypeText("AutoLogOffText", "999");
    flow.PressOK();
    EXPECT_THAT(flow.Requests(drive), ElementsAre(ErasePeriodRequest(900), IdleLockRequest(59940), HintWrite(false)));

    ChangeFlow off;
    auto& second = off.OpenOnePasswordDrive();
    off.Settings().Click("AutoClearEnabledCheckBox");
    off.PressOK();
    // Auto-clear switched off goes to the drive as 0, which switches it off there.
    EXPECT_THAT(off.Requests(second), ElementsAre(ErasePeriodRequest(0), kIdleLockOff, HintWrite(false)));
    EXPECT_EQ(second.State().time.erasePeriod, 0u);
}

TEST(SettingsChangeTest, AFailedPeriodRequestIsShownAndKeepsThePasswordChange) {
    for (const std::uint8_t command : {std::uint8_t{0xBC}, std::uint8_t{0xBD}}) {
        SCOPED_TRACE(int{command});
        ChangeFlow flow;
        auto& drive = flow.OpenOnePasswordDrive();
        drive.FailNextCommand(command, {platform::kStatusStall, sim::Sense{0x05, 0x24, 0x00}});
        flow.ChangePasswords({"old1", "new1", "", "", ""});
        flow.PressOK();

        EXPECT_THAT(flow.world.AlertMessages(),
                    ElementsAre(FormatText(flow.world.Text("IDS_COMMAND_FAIL_WITH_SENSE_INFO"), {"5", "36", "0"}) +
                                "\n\n" + flow.world.Text("IDS_CHANGE_PASSWORD_IN_FORCE")));
        EXPECT_EQ(flow.Requests(drive).back(), kStatusRead);
        EXPECT_EQ(drive.State().passwords.first, BlockOf("new1"));
        flow.ExpectStillOpen();
    }
}

// A request fails after the drive took a password block: the notice says which passwords are in force now,
// and OK again sends those as the current ones, so that the drive takes the change without a refusal.
TEST(SettingsChangeTest, AFailureAfterTheDriveTookNewPasswordsNamesThemAndTheRetrySendsThemAsCurrent) {
    struct Case {
        const char* name;
        bool twoPasswords;
        std::uint64_t failing;  // the request of the change that fails
        const char* inForce;
        std::vector<std::string> retry;
    };
    const Case cases[] = {
        {"OnePasswordThenErasePeriod",
         false,
         2,
         "IDS_CHANGE_PASSWORD_IN_FORCE",
         {ChangeFormRequest(kChangeOne, 0, {"new1", "new1"}, 72), kThirtyDays, kIdleLockOff, HintWrite(false)}},
        {"SecondPasswordThenTheFirst",
         true,
         2,
         "IDS_CHANGE_2ND_PASSWORD_IN_FORCE",
         {ChangeFormRequest(kChangeOne, 4, {"new2", "new2"}, 72),
          ChangeFormRequest(kChangeBoth, 0, {"new1", "old1", "new2"}, 104),
          kThirtyDays,
          kIdleLockOff,
          HintWrite(false)}},
        {"BothPasswordsThenIdleLockPeriod",
         true,
         4,
         "IDS_CHANGE_BOTH_PASSWORDS_IN_FORCE",
         {ChangeFormRequest(kChangeOne, 4, {"new2", "new2"}, 72),
          ChangeFormRequest(kChangeBoth, 0, {"new1", "new1", "new2"}, 104),
          kThirtyDays,
          kIdleLockOff,
          HintWrite(false)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeFlow flow;
        auto& drive = c.twoPasswords ? flow.OpenTwoPasswordDrive() : flow.OpenOnePasswordDrive();
        flow.ChangePasswords({"old1", "new1", "old2", "new2", "4"});
        // Refused for a reason that is not the password: a command failure with its sense data.
        drive.FailRequest(drive.RequestCount() + c.failing, {platform::kStatusStall, sim::Sense{0x05, 0x24, 0x00}});
        flow.PressOK();

        EXPECT_THAT(flow.world.AlertMessages(),
                    ElementsAre(FormatText(flow.world.Text("IDS_COMMAND_FAIL_WITH_SENSE_INFO"), {"5", "36", "0"}) +
                                "\n\n" + flow.world.Text(c.inForce)));
        flow.ExpectStillOpen();

        drive.ClearRequestLog();
        flow.world.Toolkit().ClearAlerts();
        flow.PressOK();

        EXPECT_THAT(flow.Requests(drive), ElementsAreArray(c.retry));
        EXPECT_THAT(flow.world.AlertMessages(), IsEmpty());
        EXPECT_EQ(drive.State().passwords.first, BlockOf("new1"));
        if (c.twoPasswords) {
            EXPECT_EQ(drive.State().passwords.second, BlockOf("new2"));
        }
        EXPECT_TRUE(flow.world.Loop().QuitCalled());
    }
}

// A request that ran out of time may have taken effect: no sense data is taken for its reason.
TEST(SettingsChangeTest, APasswordFormThatRunsOutOfTimeAsksTheOwnerToCheckTheDrive) {
    ChangeFlow flow;
    auto& drive = flow.OpenOnePasswordDrive();
    drive.FailNextCommand(0xB1, {platform::kStatusTimeout, std::nullopt});
    flow.ChangePasswords({"old1", "new1", "", "", ""});
    flow.PressOK();

    EXPECT_THAT(flow.world.AlertMessages(), ElementsAre(flow.world.Text("IDS_ERR_DRIVE_TIMEOUT")));
    EXPECT_EQ(flow.Requests(drive).size(), 1u);
    flow.ExpectStillOpen();
}

// The dialog lets no such text through; were one held all the same, no block with an empty digest is sent.
TEST(SettingsChangeTest, APasswordWithoutAPasswordBlockIsNeverSent) {
    ChangeFlow flow;
    auto& drive = flow.OpenOnePasswordDrive();
    flow.ChangePasswords({"old1", "new1", "", "", ""});
    std::string tooLong(33, 'x');
    flow.world.App().PasswordSettingsParameters.strNew1stPassword = tovak::Secret::TakeText(tooLong);
    flow.PressOK();

    EXPECT_THAT(flow.world.AlertMessages(), ElementsAre(flow.world.Text("IDS_ERR_PASSWORD_UNUSABLE")));
    EXPECT_THAT(flow.Requests(drive), IsEmpty());
    flow.ExpectStillOpen();
}

// The drive leaves the bus at the password form, at its status read or at a period: the owner is told that
// it has gone, and nothing more is sent.
TEST(SettingsChangeTest, ADriveUnpluggedMidChangeIsReportedAsGone) {
    for (const std::uint64_t leaveAt : {1u, 2u, 3u}) {
        SCOPED_TRACE(leaveAt);
        ChangeFlow flow;
        auto& drive = flow.OpenTwoPasswordDrive();
        flow.ChangePasswords({"old1", "new1", "old2", "new2", "3"});
        drive.LeaveBusAtRequest(drive.RequestCount() + leaveAt);
        flow.PressOK();

        // What the drive took before it went, the notice says.
        const char* inForce[] = {nullptr, "IDS_CHANGE_2ND_PASSWORD_IN_FORCE", "IDS_CHANGE_BOTH_PASSWORDS_IN_FORCE"};
        const char* note = inForce[leaveAt - 1];
        EXPECT_THAT(flow.world.AlertMessages(),
                    ElementsAre(flow.world.Text("IDS_ERR_NOT_FOUND_TOVAK") +
                                (note != nullptr ? "\n\n" + flow.world.Text(note) : "")));
        EXPECT_EQ(flow.Requests(drive).size(), leaveAt);
        EXPECT_FALSE(flow.world.Loop().QuitCalled());
    }
}

}  // namespace

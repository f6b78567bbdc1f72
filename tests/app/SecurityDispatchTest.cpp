// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/TextFormat.h"
#include "support/AppFixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::AppWorld;
using testing_support::kSerialRead;
using testing_support::kStatusRead;
using testing_support::kTimeStatusRead;

// Starts the application against one simulated drive and checks how the drive's security state
// decides what happens next. The parameterized test compares the recorded prompts for plain
// states, FullLockTest follows drives that also need their time status read, and the
// DispatchFailure tests break individual requests. ApplicationDidFinishLaunching runs the whole
// dispatch, alerts included, so drives, clock, alert answers and failures must be prepared before
// it. The outcome is read from the alerts, the opened prompts, the quit flag and the requests the
// drive received, whose order is part of the check.
sim::PasswordSetup OnePassword() {
    sim::PasswordSetup passwords;
    passwords.first = testing_support::BlockOf("pw");
    return passwords;
}

// Sets the state and the second-password flag independently on a blank drive, so that combinations
// such as state 2 with a second password can be tried.
sim::DriveState DriveInState(std::uint8_t securityState, bool secondPassword) {
    auto state = sim::MakeBlankDrive("TVK0001");
    state.securityState = securityState;
    state.passwords.secondEnabled = secondPassword;
    return state;
}

// False both when the window was never loaded and when it is loaded but hidden, so callers need
// not tell the two apart.
bool SelectionShown(AppWorld& world) {
    const auto* window = world.Toolkit().FindWindow("SelectTovakWindow");
    return window != nullptr && window->IsVisible();
}

// One row of the table below. An empty opened list means that no prompt may open and that the
// selection window has to be showing.
struct StateCase {
    std::uint8_t state;
    bool secondPassword;
    std::vector<std::string> opened;  // prompts by key, filled in below
};

class DispatchByStateTest : public testing::TestWithParam<StateCase> {};

TEST_P(DispatchByStateTest, OpensTheWindowTheStateCallsFor) {
    AppWorld world;
    auto& drive = world.AddDrive(DriveInState(GetParam().state, GetParam().secondPassword));
    world.App().ApplicationDidFinishLaunching();

    // The rows hold string keys because the texts come from a world, which exists only once the
    // test runs. Everything from "IDS_" to the end is looked up and the words before it are kept:
    // "Authenticate first IDS_ENTER_1ST_PASSWORD" becomes "Authenticate first " plus the text.
    // "MainSettings 0" has no key and stays as it is.
    std::vector<std::string> expected;
    for (const auto& line : GetParam().opened) {
        const auto key = line.find("IDS_");
        expected.push_back(key == std::string::npos ? line : line.substr(0, key) + world.Text(line.substr(key)));
    }
    EXPECT_EQ(world.App().opened, expected);
    // Where nothing opens, the selection window comes back so that the owner is not left without a window.
    EXPECT_EQ(SelectionShown(world), expected.empty());
    // Exactly two requests: none of these states may lead to the time status read that the
    // FullLockTest cases expect as the third.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kSerialRead, kStatusRead));
    EXPECT_THAT(world.Toolkit().Alerts(), IsEmpty());
    EXPECT_FALSE(world.Loop().QuitCalled());
}

INSTANTIATE_TEST_SUITE_P(
    AllStates,
    DispatchByStateTest,
    testing::Values(StateCase{0, false, {"MainSettings 0"}},
                    StateCase{1, false, {}},
                    // Only bits 0-2 count: the second-password bit changes no prompt outside state 3.
                    StateCase{2, true, {"Authenticate first IDS_ENTER_1ST_PASSWORD"}},
                    StateCase{3, false, {"Authenticate final IDS_ENTER_1ST_PASSWORD"}},
                    StateCase{3, true, {"Authenticate final IDS_ENTER_2ND_PASSWORD"}},
                    StateCase{4, false, {"Unlocking"}},
                    StateCase{6, false, {}},
                    StateCase{7, true, {}}));

class FullLockTest : public testing::Test {
protected:
    sim::SimDrive& AddClockInvalidDrive() {
        // Returns the simulated drive so that a test can arrange failures before the launch and
        // read its requests and state afterwards.
        return world.AddDrive(sim::MakeClockInvalidDrive("TVK0005", OnePassword(), AppWorld::kStart));
    }
    AppWorld world;
};

// The loss is announced first and the main settings open after it, so here the alert does not end
// the dispatch as the clock offer does.
TEST_F(FullLockTest, ALostKeyIsReportedAndTheDriveCanBeSetUpAgain) {
    auto& drive = world.AddDrive(sim::MakeKeyLostDrive("TVK0005", OnePassword(), AppWorld::kStart));
    world.App().ApplicationDidFinishLaunching();

    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_TOVAK_DRIVE_LOST")));
    EXPECT_THAT(world.App().opened, ElementsAre("MainSettings 0"));
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kSerialRead, kStatusRead, kTimeStatusRead));
}

TEST_F(FullLockTest, AnInvalidClockIsOfferedToBeSetWithTheComputersLocalTime) {
    world.Clock().SetUtcOffset(9 * 3600);
    AddClockInvalidDrive();
    // Answers are queued in advance because the alert appears and is answered inside the launch.
    // Declining keeps this test to the wording of the offer.
    world.Toolkit().AnswerNextAlert(platform::kAlertAlternate);
    world.App().ApplicationDidFinishLaunching();

    ASSERT_EQ(world.Toolkit().Alerts().size(), 1u);
    const auto& offer = world.Toolkit().Alerts()[0].spec;
    // The computer's clock stands at 09:07 UTC, and nine hours ahead makes 18:07 on the same day.
    EXPECT_EQ(offer.message, FormatText(world.Text("IDS_FULLLOCK_TIME_STATUS_INVALID"), {"2026/03/05 18:07"}));
    EXPECT_EQ(offer.title, world.Text("IDS_APP_TITLE"));
    EXPECT_EQ(offer.defaultButton, world.Text("OK"));
    EXPECT_EQ(offer.alternateButton, world.Text("IDS_CANCEL_BUTTON"));
}

TEST_F(FullLockTest, CancellingTheClockOfferSendsNothingAndEnds) {
    auto& drive = AddClockInvalidDrive();
    world.Toolkit().AnswerNextAlert(platform::kAlertAlternate);
    world.App().ApplicationDidFinishLaunching();

    // The three reads and nothing after them: a declined offer must not reach the drive as a clock
    // request.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kSerialRead, kStatusRead, kTimeStatusRead));
    EXPECT_THAT(world.App().opened, IsEmpty());
    EXPECT_TRUE(world.Loop().QuitCalled());
}

TEST_F(FullLockTest, AcceptingTheClockOfferSetsTheClockInUtcAndEnds) {
    // Local time would be 04:07, so a block built from local fields would carry hour 04 instead of
    // 09.
    world.Clock().SetUtcOffset(-5 * 3600);
    auto& drive = AddClockInvalidDrive();
    world.Toolkit().AnswerNextAlert(platform::kAlertDefault);
    world.App().ApplicationDidFinishLaunching();

    // 2026-03-05 09:07:45 UTC, whatever the zone.
    EXPECT_THAT(AppWorld::Requests(drive),
                ElementsAre(kSerialRead, kStatusRead, kTimeStatusRead, "40 BB 0000 0000 0007 data=07EA030509072D"));
    // The last alert is the confirmation; the offer came before it.
    EXPECT_EQ(world.AlertMessages().back(), world.Text("IDS_SET_CURRENT_YIME"));
    EXPECT_TRUE(drive.State().time.clockValid);
    EXPECT_TRUE(world.Loop().QuitCalled());
}

// The offer shows the computer's local date and time ("yyyy/MM/dd HH:mm"), the clock block carries the UTC
// fields of the same moment, the year first, high byte first.
TEST(ClockOffer, TheOffersDateIsLocalAndTheClockBlockIsUtc) {
    // The rows cross day and year borders in both directions. In the third, 23:30 UTC on 31
    // December 2026 is 08:30 on 1 January at +9 hours, so the offer says 2027 while the block
    // keeps 07EA, which is 2026.
    const struct {
        platform::UnixSeconds moment;
        int utcOffset;
        const char* offerDate;
        const char* block;
    } cases[] = {
        {1772701665, 0, "2026/03/05 09:07", "07EA030509072D"},          // single-digit fields are zero-filled
        {1798729199, 9 * 3600, "2026/12/31 23:59", "07EA0C1F0E3B3B"},   // the zone ahead, same UTC day
        {1798759800, 9 * 3600, "2027/01/01 08:30", "07EA0C1F171E00"},   // the UTC year is the one before
        {1798765200, -5 * 3600, "2026/12/31 20:00", "07EB0101010000"},  // the UTC year is the next one
    };
    for (const auto& c : cases) {
        AppWorld world;
        world.Clock().Set(c.moment);
        world.Clock().SetUtcOffset(c.utcOffset);
        auto& drive = world.AddDrive(sim::MakeClockInvalidDrive("TVK0005", OnePassword(), c.moment));
        world.Toolkit().AnswerNextAlert(platform::kAlertDefault);
        world.App().ApplicationDidFinishLaunching();

        // Stops before the first alert is indexed, in case no offer was made.
        ASSERT_FALSE(world.AlertMessages().empty()) << c.offerDate;
        EXPECT_EQ(world.AlertMessages()[0], FormatText(world.Text("IDS_FULLLOCK_TIME_STATUS_INVALID"), {c.offerDate}));
        EXPECT_EQ(AppWorld::Requests(drive).back(), std::string("40 BB 0000 0000 0007 data=") + c.block) << c.offerDate;
    }
}

TEST_F(FullLockTest, AFailedClockRequestIsShownWithItsSenseAndEnds) {
    auto& drive = AddClockInvalidDrive();
    // Only the clock request fails, and only once, so the status read that follows it is answered
    // normally.
    drive.FailNextCommand(0xBB, {platform::kStatusStall, sim::Sense{0x05, 0x24, 0x00}});
    world.Toolkit().AnswerNextAlert(platform::kAlertDefault);
    world.App().ApplicationDidFinishLaunching();

    // The sense bytes are shown in decimal: 0x24 appears as 36.
    EXPECT_EQ(world.AlertMessages().back(),
              FormatText(world.Text("IDS_COMMAND_FAIL_WITH_SENSE_INFO"), {"5", "36", "0"}));
    EXPECT_EQ(AppWorld::Requests(drive).back(), kStatusRead);
    EXPECT_TRUE(world.Loop().QuitCalled());
}

// Unlike a failed clock request, this failure shows no alert and does not quit; the owner gets the
// selection window back.
TEST_F(FullLockTest, AnUnreadableTimeStatusEndsTheDispatchSilently) {
    auto& drive = AddClockInvalidDrive();
    drive.FailNextCommand(0xBA, {platform::kStatusStall, std::nullopt});
    world.App().ApplicationDidFinishLaunching();

    EXPECT_THAT(world.Toolkit().Alerts(), IsEmpty());
    EXPECT_THAT(world.App().opened, IsEmpty());
    EXPECT_TRUE(SelectionShown(world));
    EXPECT_FALSE(world.Loop().QuitCalled());
}

TEST(DispatchFailure, AnUnreadableStatusIsShownAndOpensNoWindow) {
    AppWorld world;
    auto& drive = world.AddDrive(DriveInState(0, false));
    drive.FailNextCommand(0xC0, {platform::kStatusStall, sim::Sense{0x02, 0x04, 0x01}});
    world.App().ApplicationDidFinishLaunching();

    EXPECT_THAT(world.AlertMessages(),
                ElementsAre(FormatText(world.Text("IDS_COMMAND_FAIL_WITH_SENSE_INFO"), {"2", "4", "1"})));
    EXPECT_THAT(world.App().opened, IsEmpty());
    EXPECT_TRUE(SelectionShown(world));
    // The second status read comes after the failure and succeeds, since only one command was made
    // to fail. The drive is therefore known to be present, and its sense is shown.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kSerialRead, kStatusRead, kStatusRead));
}

TEST(DispatchFailure, ADriveThatHasGoneIsNotFoundWithoutAStatusRead) {
    AppWorld world;
    auto& drive = world.AddDrive(DriveInState(0, false));
    // Requests count from 1: the serial read is the first, so the drive disappears just as its
    // status is asked for.
    drive.LeaveBusAtRequest(2);
    world.App().ApplicationDidFinishLaunching();

    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_NOT_FOUND_TOVAK")));
    // No second status read follows, in contrast to a drive that stalls but stays on the bus.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kSerialRead, kStatusRead));
}

TEST(DispatchFailure, ACommandFailureOnADriveThatNoLongerAnswersSaysCommandFailed) {
    AppWorld world;
    auto& drive = world.AddDrive(DriveInState(0, false));
    // The status read stalls without sense, and the read after it times out. With neither sense to
    // show nor a drive known to be gone, the general message is left.
    drive.FailRequest(2, {platform::kStatusStall, std::nullopt});
    drive.FailRequest(3, {platform::kStatusTimeout, std::nullopt});
    world.App().ApplicationDidFinishLaunching();

    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_COMMAND_FAIL")));
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/TextFormat.h"
#include "support/SettingsFlowFixture.h"

namespace {

using settings_flow::kAreaReset;
using settings_flow::kAreaTableRead;
using settings_flow::kEncryptionClear;
using settings_flow::kEraseOff;
using settings_flow::kHintCleared;
using settings_flow::kIdleLockOff;
using settings_flow::kLogoutRequest;
using settings_flow::kSpinUpPoll;
using settings_flow::kStatusRead;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing_support::AppWorld;
using testing_support::BlockOf;

// Presses the two buttons of the settings window that destroy a drive's key, clear all and erase
// key, and checks the exact requests, disk calls and notices that follow. Each run builds a
// ClearFlow, opens the settings on a simulated drive in a chosen state, arms any failure, queues
// the answer to the confirmation and clicks. Clear all asks, releases the volumes, looks at the
// state, then resets the areas, with a recovery path if the reset is refused. Erase key sets a
// very short erase period and logs the drive off. Success ends the application; in most failures
// the window stays open.
constexpr const char* kEraseAtOnce = "40 BC 0001 0000 0000";

// Used as a local variable rather than a GoogleTest fixture, so that a loop over cases can begin
// each pass with a new world and drive.
struct ClearFlow : settings_flow::SettingsFlow {
    // Two passwords and three trials, already unlocked. By default such a drive refuses the area
    // reset while it holds a key, which is what leads into the recovery path.
    sim::SimDrive& OpenUnlocked() {
        return OpenSettings(sim::MakeUnlockedDrive(kSerial, {BlockOf("pw1"), BlockOf("pw2"), 3}, AppWorld::kStart));
    }
    // Presses the button and answers its confirmation with OK.
    void ConfirmAndPress(const char* button) {
        // The answer has to be queued before the click, because the question is asked and answered
        // while the click is handled. Cancel is the default button, so OK is the alternate one.
        world.Toolkit().AnswerNextAlert(platform::kAlertAlternate);
        Settings().Click(button);
    }
    // The numbers are passed as decimal text, while the sense bytes in the tests are written in
    // hex: 0x24 becomes "36" and 0x74 becomes "116".
    std::string CommandFailure(const char* key, const char* code, const char* qualifier) const {
        return FormatText(world.Text("IDS_COMMAND_FAIL_WITH_SENSE_INFO"), {key, code, qualifier});
    }
    // After a failure the window stays open and the run goes on.
    void ExpectStillOpen() {
        EXPECT_TRUE(Settings().IsVisible());
        EXPECT_FALSE(world.Loop().QuitCalled());
    }
};

// A cleared drive has the factory areas, no key, no passwords and the not-locked state. The four
// are checked separately, so a failure shows which part was left behind.
void ExpectBlank(const sim::SimDrive& drive) {
    EXPECT_TRUE(sim::IsFactoryLayout(drive.State().areas));
    EXPECT_FALSE(drive.State().encryption);
    EXPECT_EQ(drive.State().passwords, sim::PasswordInfo{});
    EXPECT_EQ(drive.State().securityState, tovak::kStateNotLocked);
}

TEST(ClearAllTest, AnUnlockedDriveWhoseResetIsTakenIsClearedWithoutLogoutOrEncryptionClear) {
    ClearFlow flow;
    auto& drive = flow.OpenUnlocked();
    // Lets the first reset succeed in spite of the key, so that the short path without recovery
    // can be seen.
    drive.SetResetTakenWhenUnlocked(true);
    flow.ConfirmAndPress("MainSettingsClearAllButton");

    const auto& question = flow.world.Toolkit().Alerts().at(0).spec;
    EXPECT_EQ(question.message, flow.world.Text("IDS_CLEAR_ALL_CONFIRM"));
    EXPECT_EQ(question.defaultButton, flow.world.Text("IDS_CANCEL_BUTTON"));
    EXPECT_EQ(question.alternateButton, flow.world.Text("OK"));
    EXPECT_THAT(flow.world.Disks().Calls(), ElementsAre("unmount sdb1", "unmount sdc1"));
    // The order matters when something fails halfway: both periods are switched off and the hint
    // is cleared before the reset, so a refused reset finds these already done.
    EXPECT_THAT(flow.Requests(drive),
                ElementsAre(kSpinUpPoll, kStatusRead, kEraseOff, kIdleLockOff, kHintCleared, kAreaReset));
    ExpectBlank(drive);
    // The cleared hint is not all zero: bit 0 of its flags, which the password window reads to
    // show the remaining time, stays set.
    EXPECT_EQ(drive.State().hint[tovak::kHintFlagsOffset], 1);
    // The confirmation is the single alert; success is not announced.
    EXPECT_EQ(flow.world.Toolkit().Alerts().size(), 1u);
    EXPECT_TRUE(flow.world.Loop().QuitCalled());
}

TEST(ClearAllTest, AResetRefusedForSecurityIsFollowedByLogoutEncryptionClearAndResetAgain) {
    ClearFlow flow;
    auto& drive = flow.OpenUnlocked();
    flow.ConfirmAndPress("MainSettingsClearAllButton");

    // The refused reset is the sixth request and the seventh reads its sense. The recovery then
    // takes three steps: logout, encryption clear with its four-byte marker, and the reset again,
    // ten requests in total. The key has to go before the second reset, since it is the reason for
    // the refusal.
    EXPECT_THAT(flow.Requests(drive),
                ElementsAre(kSpinUpPoll,
                            kStatusRead,
                            kEraseOff,
                            kIdleLockOff,
                            kHintCleared,
                            kAreaReset,
                            kStatusRead,
                            kLogoutRequest,
                            kEncryptionClear + std::string(" data=") +
                                sim::ToHex(reinterpret_cast<const std::uint8_t*>(build::kClearMarker), 4),
                            kAreaReset));
    // Index 5 is the sixth request, the first reset. This shows that the drive refused it and that
    // the recovery did not run unprompted.
    EXPECT_EQ(drive.RequestLog()[5].status, platform::kStatusStall);
    ExpectBlank(drive);
    EXPECT_EQ(flow.world.Toolkit().Alerts().size(), 1u);
    EXPECT_TRUE(flow.world.Loop().QuitCalled());
}

TEST(ClearAllTest, InTheFullLockStateNoPeriodAndNoLogoutIsSent) {
    ClearFlow flow;
    auto& drive =
        flow.OpenSettings(sim::MakeKeyLostDrive(flow.kSerial, {BlockOf("pw1"), std::nullopt, 0}, AppWorld::kStart));
    flow.ConfirmAndPress("MainSettingsClearAllButton");

    const auto requests = flow.Requests(drive);
    EXPECT_THAT(requests, testing::Not(testing::Contains(HasSubstr("40 BC"))));
    EXPECT_THAT(requests, testing::Not(testing::Contains(HasSubstr("40 BD"))));
    // Ten requests in the unlocked recovery, less two periods and the logout, leave seven. The
    // size is asserted because the range below starts two elements in.
    ASSERT_EQ(requests.size(), 7u);
    // The exact list also rules out a logout between the refused reset and the encryption clear.
    EXPECT_THAT(std::vector(requests.begin() + 2, requests.end()),
                ElementsAre(kHintCleared, kAreaReset, kStatusRead, HasSubstr(kEncryptionClear), kAreaReset));
    ExpectBlank(drive);
    EXPECT_FALSE(drive.State().time.eraseExpired);
    EXPECT_TRUE(flow.world.Loop().QuitCalled());
}

// A drive with a secure area that is locked (or in a state without a name) is released and awaited, then
// refused before anything is sent to it.
TEST(ClearAllTest, ADriveWithASecureAreaThatIsNotUnlockedIsRefusedAfterTheRelease) {
    for (const std::uint8_t state :
         {std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{3}, std::uint8_t{6}, std::uint8_t{7}}) {
        // Converted to int because a std::uint8_t would be printed as a character.
        SCOPED_TRACE(int{state});
        ClearFlow flow;
        auto& drive = flow.OpenUnlocked();
        // Changed after the settings were opened, so the clear must go by the state it reads now
        // and not by the one the window opened with.
        drive.MutableState().securityState = state;
        flow.ConfirmAndPress("MainSettingsClearAllButton");

        EXPECT_THAT(flow.world.Disks().Calls(), ElementsAre("unmount sdb1", "unmount sdc1"));
        EXPECT_THAT(flow.Requests(drive), ElementsAre(kSpinUpPoll, kStatusRead));
        EXPECT_THAT(
            flow.world.AlertMessages(),
            ElementsAre(flow.world.Text("IDS_CLEAR_ALL_CONFIRM"), flow.world.Text("IDS_ERR_TOVAK_NOT_UNLOCKING")));
        flow.ExpectStillOpen();
    }
}

TEST(ClearAllTest, ADriveThatHadNoSecureAreaIsClearedWithoutItsStateLookedAt) {
    ClearFlow flow;
    auto& drive = flow.OpenSettings(sim::MakeBlankDrive(flow.kSerial));
    flow.ConfirmAndPress("MainSettingsClearAllButton");

    // The same six requests as for the unlocked drive that takes its reset, but nothing has to be
    // switched on for it: with no key there is nothing to refuse.
    EXPECT_THAT(flow.Requests(drive),
                ElementsAre(kSpinUpPoll, kStatusRead, kEraseOff, kIdleLockOff, kHintCleared, kAreaReset));
    EXPECT_TRUE(flow.world.Loop().QuitCalled());
}

// A refused reset is taken further only for a security error on a drive that holds a key.
TEST(ClearAllTest, AResetRefusedOtherwiseIsACommandFailure) {
    struct Case {
        const char* name;
        bool blank;
        sim::Sense sense;
        const char* code;
        const char* qualifier;
    };
    // The recovery needs a key together with sense 05/74/00. The first row has that sense but no
    // key; the other two have the key but differ in the code or in the qualifier.
    const Case cases[] = {
        {"SecurityErrorInStateZero", true, {0x05, 0x74, 0x00}, "116", "0"},
        {"AnotherSenseCode", false, {0x05, 0x26, 0x00}, "38", "0"},
        {"AnotherQualifier", false, {0x05, 0x74, 0x40}, "116", "64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFlow flow;
        auto& drive = c.blank ? flow.OpenSettings(sim::MakeBlankDrive(flow.kSerial)) : flow.OpenUnlocked();
        // The failure is forced, since a blank drive would otherwise accept the reset.
        drive.FailNextCommand(0xC5, {platform::kStatusStall, c.sense});
        flow.ConfirmAndPress("MainSettingsClearAllButton");

        const auto requests = flow.Requests(drive);
        // Guards the subtraction below: size() is unsigned, and with fewer than two entries size()
        // - 2 would wrap round.
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[requests.size() - 2], kAreaReset);
        // The status read fetches the sense for the notice. Being last, it shows that no logout or
        // encryption clear followed.
        EXPECT_EQ(requests.back(), kStatusRead);
        EXPECT_EQ(flow.world.AlertMessages().back(), flow.CommandFailure("5", c.code, c.qualifier));
        flow.ExpectStillOpen();
    }
}

// A first setup that stopped after the drive took its areas and its key leaves areas of the drive's own, a key
// and no password. Such a drive refuses the reset for its key, in the state in which no stage of the clearing would
// clear the key. One more question, Cancel on its default button; then the key goes and the reset is sent again.
TEST(ClearAllTest, APartlySetUpDriveIsClearedAfterASecondQuestion) {
    for (const bool proceed : {true, false}) {
        SCOPED_TRACE(proceed);
        ClearFlow flow;
        auto& drive = flow.OpenSettings(sim::MakePartlySetUpDrive(flow.kSerial, AppWorld::kStart));
        // Answers are used in the order they were queued: the first goes to the usual
        // confirmation, the second to the extra question.
        flow.world.Toolkit().AnswerNextAlert(platform::kAlertAlternate);
        flow.world.Toolkit().AnswerNextAlert(proceed ? platform::kAlertAlternate : platform::kAlertDefault);
        flow.Settings().Click("MainSettingsClearAllButton");

        // These seven are sent in either case, as the extra question comes after the refused
        // reset. Cancelling there keeps the key but does not undo the periods and the hint. Going
        // on adds two requests and no logout, nine in all.
        std::vector<std::string> expected = {
            kSpinUpPoll, kStatusRead, kEraseOff, kIdleLockOff, kHintCleared, kAreaReset, kStatusRead};
        if (proceed) {
            expected.insert(expected.end(),
                            {kEncryptionClear + std::string(" data=") +
                                 sim::ToHex(reinterpret_cast<const std::uint8_t*>(build::kClearMarker), 4),
                             kAreaReset});
        }
        EXPECT_THAT(flow.Requests(drive), testing::ElementsAreArray(expected));
        const auto& alerts = flow.world.Toolkit().Alerts();
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[1].spec.message, flow.world.Text("IDS_CLEAR_ALL_PARTLY_SET_UP_CONFIRM"));
        EXPECT_EQ(alerts[1].spec.defaultButton, flow.world.Text("IDS_CANCEL_BUTTON"));
        EXPECT_EQ(alerts[1].spec.alternateButton, flow.world.Text("OK"));
        if (proceed) {
            ExpectBlank(drive);
            EXPECT_TRUE(flow.world.Loop().QuitCalled());
        } else {
            EXPECT_TRUE(drive.State().encryption.has_value());
            flow.ExpectStillOpen();
        }
    }
}

TEST(ClearAllTest, AResetThatRunsOutOfTimeAsksTheOwnerToCheckTheDrive) {
    ClearFlow flow;
    auto& drive = flow.OpenUnlocked();
    drive.FailNextCommand(0xC5, {platform::kStatusTimeout, std::nullopt});
    flow.ConfirmAndPress("MainSettingsClearAllButton");

    EXPECT_EQ(flow.world.AlertMessages().back(), flow.world.Text("IDS_ERR_DRIVE_TIMEOUT"));
    // A timeout carries no sense to fetch, so unlike a refusal it is not followed by a status read
    // and the reset stays the last request.
    EXPECT_EQ(flow.Requests(drive).back(), kAreaReset);
    flow.ExpectStillOpen();
}

// The logout, the encryption clear or the second reset failing: the notice, and nothing after it.
TEST(ClearAllTest, AFailedStepOfTheRecoveryStopsIt) {
    // Numbers in the recovery sequence: 8 is the logout, 9 the encryption clear, 10 the second
    // reset.
    for (const std::uint64_t failing : {8u, 9u, 10u}) {
        SCOPED_TRACE(failing);
        ClearFlow flow;
        auto& drive = flow.OpenUnlocked();
        drive.FailRequest(drive.RequestCount() + failing, {platform::kStatusStall, sim::Sense{0x05, 0x24, 0x00}});
        flow.ConfirmAndPress("MainSettingsClearAllButton");

        const auto requests = flow.Requests(drive);
        // The failing request is the last step, with one status read for its sense: a failure at 8
        // gives nine requests.
        ASSERT_EQ(requests.size(), failing + 1);
        EXPECT_EQ(requests.back(), kStatusRead);
        EXPECT_EQ(flow.world.AlertMessages().back(), flow.CommandFailure("5", "36", "0"));
        flow.ExpectStillOpen();
    }
}

TEST(ClearAllTest, CancelAtTheConfirmationSendsNothing) {
    for (const char* button : {"MainSettingsClearAllButton", "EraseEncryptionKeyButton"}) {
        // Return presses the default button, Cancel; Escape ends the question the same way.
        for (const bool returnPressed : {true, false}) {
            SCOPED_TRACE(std::string(button) + (returnPressed ? " Return" : " Escape"));
            ClearFlow flow;
            auto& drive = flow.OpenUnlocked();
            // With no answer queued, the question ends as if Escape had been pressed.
            if (returnPressed) {
                flow.world.Toolkit().AnswerNextAlert(platform::kAlertDefault);
            }
            flow.Settings().Click(button);

            EXPECT_EQ(flow.world.Toolkit().Alerts().size(), 1u);
            EXPECT_THAT(flow.Requests(drive), IsEmpty());
            // No volume is released either: the disks are not touched until the question has been
            // answered with OK.
            EXPECT_THAT(flow.world.Disks().Calls(), IsEmpty());
            flow.ExpectStillOpen();
        }
    }
}

TEST(ClearAllTest, AVolumeThatCannotBeReleasedStopsTheClearBeforeAnyRequest) {
    ClearFlow flow;
    auto& drive = flow.OpenUnlocked();
    // Makes the first unmount fail. The request list must then be empty, because the volumes are
    // released before the drive is spoken to.
    flow.world.Disks().QueueResult(platform::DiskResult::Failure("org.freedesktop.UDisks2.Error.DeviceBusy", "busy"));
    flow.ConfirmAndPress("MainSettingsClearAllButton");

    ASSERT_EQ(flow.world.AlertMessages().size(), 2u);
    EXPECT_THAT(flow.world.AlertMessages()[1], HasSubstr(flow.world.Text("IDS_ERR_UNMOUNT")));
    EXPECT_THAT(flow.Requests(drive), IsEmpty());
    flow.ExpectStillOpen();
}

TEST(ClearAllTest, ADriveWhoseDisksAreNotFoundIsNotCleared) {
    ClearFlow flow;
    auto& drive = flow.OpenUnlocked();
    // Removes the devices from the world's sysfs tree once the window is open, so the search for
    // the drive's disks finds none. The drive still answers, but it gets one status read and
    // nothing that changes it.
    std::filesystem::remove_all(flow.world.SysfsRoot() / "pci0000:00");
    flow.ConfirmAndPress("MainSettingsClearAllButton");

    EXPECT_EQ(flow.world.AlertMessages().back(), flow.world.Text("IDS_ERR_MEDIA_SCAN_NOT_CLEARED"));
    EXPECT_THAT(flow.Requests(drive), ElementsAre(kStatusRead));
    flow.ExpectStillOpen();
}

// The drive leaves the bus at the spin-up, at a period, at the reset or in the recovery: one notice says that
// it has gone, and nothing more is sent.
TEST(ClearAllTest, ADriveUnpluggedMidClearIsReportedAsGone) {
    // In the sequence of the unlocked drive, 1 is the spin-up poll, 3 the erase period, 6 the
    // first reset and 8 the logout.
    for (const std::uint64_t leaveAt : {1u, 3u, 6u, 8u}) {
        SCOPED_TRACE(leaveAt);
        ClearFlow flow;
        auto& drive = flow.OpenUnlocked();
        drive.LeaveBusAtRequest(drive.RequestCount() + leaveAt);
        flow.ConfirmAndPress("MainSettingsClearAllButton");

        EXPECT_THAT(flow.world.AlertMessages(),
                    ElementsAre(flow.world.Text("IDS_CLEAR_ALL_CONFIRM"), flow.world.Text("IDS_ERR_NOT_FOUND_TOVAK")));
        // The request that met the missing drive is still logged, so the count equals its number;
        // a status read after it would make one more.
        EXPECT_EQ(flow.Requests(drive).size(), leaveAt);
    }
}

// Erase key now

TEST(EraseKeyTest, AnUnlockedDriveGetsAOneSecondPeriodThenIsLoggedOffAndLosesItsKey) {
    ClearFlow flow;
    auto& drive = flow.OpenUnlocked();
    flow.ConfirmAndPress("EraseEncryptionKeyButton");

    EXPECT_EQ(flow.world.Toolkit().Alerts().at(0).spec.message, flow.world.Text("IDS_ERASE_ENCRYPTION_KEY_CONFIRM"));
    EXPECT_EQ(flow.world.Toolkit().Alerts().at(0).spec.defaultButton, flow.world.Text("IDS_CANCEL_BUTTON"));
    // The period of 0001, one second, has to be set while the drive is still unlocked, hence
    // before the logout. The logout does not erase anything itself.
    EXPECT_THAT(flow.Requests(drive), ElementsAre(kStatusRead, kEraseAtOnce, kAreaTableRead, kLogoutRequest));
    EXPECT_THAT(flow.world.Disks().Calls(), ElementsAre("eject sdc1"));
    EXPECT_EQ(flow.world.Toolkit().Alerts().size(), 1u);
    EXPECT_TRUE(flow.world.Loop().QuitCalled());

    // The key goes when the period runs out, so the clock has to move one second and the drive has
    // to apply its timed events before the state can be checked.
    flow.world.Clock().Advance(1);
    drive.ApplyTimeEvents();
    EXPECT_EQ(drive.State().securityState, tovak::kStateFullLock);
    // The encryption record stays, marked as erased, whereas clear all removes it altogether.
    EXPECT_TRUE(drive.State().encryption->keyErased);
}

TEST(EraseKeyTest, ADriveThatIsNotUnlockedIsRefusedWithNothingSent) {
    for (const std::uint8_t state :
         {tovak::kStateLockedFirstStage, tovak::kStateLockedFinalStage, tovak::kStateFullLock}) {
        SCOPED_TRACE(int{state});
        ClearFlow flow;
        auto& drive = flow.OpenUnlocked();
        // The state is read at the click, so a drive that was unlocked when the window opened is
        // still refused.
        drive.MutableState().securityState = state;
        flow.ConfirmAndPress("EraseEncryptionKeyButton");

        EXPECT_THAT(flow.Requests(drive), ElementsAre(kStatusRead));
        EXPECT_THAT(flow.world.AlertMessages().back(), flow.world.Text("IDS_ERR_TOVAK_NOT_UNLOCKING"));
        // Unlike clear all, which releases the volumes first and then looks at the state, this
        // button checks the state before it touches the disks.
        EXPECT_THAT(flow.world.Disks().Calls(), IsEmpty());
        flow.ExpectStillOpen();
    }
}

TEST(EraseKeyTest, ADriveUnpluggedMidEraseIsReportedAsGone) {
    // 1 is the status read, 2 the erase period and 3 the read of the area table.
    for (const std::uint64_t leaveAt : {1u, 2u, 3u}) {
        SCOPED_TRACE(leaveAt);
        ClearFlow flow;
        auto& drive = flow.OpenUnlocked();
        drive.LeaveBusAtRequest(drive.RequestCount() + leaveAt);
        flow.ConfirmAndPress("EraseEncryptionKeyButton");

        EXPECT_EQ(flow.world.AlertMessages().back(), flow.world.Text("IDS_ERR_NOT_FOUND_TOVAK"));
        EXPECT_EQ(flow.world.AlertMessages().size(), 2u);
        EXPECT_EQ(flow.Requests(drive).size(), leaveAt);
    }
}

TEST(EraseKeyTest, ARefusedPeriodIsShownAndNothingIsLoggedOff) {
    ClearFlow flow;
    auto& drive = flow.OpenUnlocked();
    drive.FailNextCommand(0xBC, {platform::kStatusStall, sim::Sense{0x05, 0x24, 0x00}});
    flow.ConfirmAndPress("EraseEncryptionKeyButton");

    // The second status read fetches the sense of the refusal. Neither the area table nor the
    // logout follows, so the drive stays unlocked with its key.
    EXPECT_THAT(flow.Requests(drive), ElementsAre(kStatusRead, kEraseAtOnce, kStatusRead));
    EXPECT_EQ(flow.world.AlertMessages().back(), flow.CommandFailure("5", "36", "0"));
    EXPECT_EQ(drive.State().securityState, tovak::kStateUnlocked);
    flow.ExpectStillOpen();
}

}  // namespace

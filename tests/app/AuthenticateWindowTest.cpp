// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/TextFormat.h"
#include "sim/Hex.h"
#include "support/AppFixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::AppWorld;
using testing_support::BlockOf;
using testing_support::kHintRead;
using testing_support::kSerialRead;
using testing_support::kStatusRead;
using testing_support::kTimeStatusRead;

// Exercises the password window against a simulated drive, checking both what the user sees and
// which requests reach the drive. A test adds a drive, launches the application, then types and
// clicks through the headless toolkit; alerts, sleeps, request log and quit flag are read back
// from the AppWorld. Failures have to be armed before the launch or click that is to meet them.
// Requests are compared as text, and the helper here builds the one that carries a password: a
// fixed head, 01 for the first of two passwords or 00 for the final one, then 00 and the password
// block in hex.
std::string AuthenticateRequest(bool firstStage, const std::string& password) {
    const auto block = BlockOf(password);
    return std::string("40 B3 0000 0000 0022 data=") + (firstStage ? "01" : "00") + "00" + sim::ToHex(block);
}

class AuthenticateTest : public testing::Test {
protected:
    // The launch itself talks to the drive, so the drive has to be on the bus and showRealWindows
    // set before ApplicationDidFinishLaunching runs. The returned reference points at the drive
    // inside the world, and its request log already holds the launch reads; a test that compares
    // whole lists either clears the log or expects them first.
    sim::SimDrive& Start(sim::DriveState state) {
        auto& drive = world.AddDrive(std::move(state));
        world.App().showRealWindows = true;
        world.App().ApplicationDidFinishLaunching();
        return drive;
    }
    // A drive with one password begins at the final stage, so its authenticate request carries 00,
    // not 01.
    sim::SimDrive& StartOnePassword() {
        return Start(sim::MakeOnePasswordDrive("TVK0001", BlockOf("correct horse"), AppWorld::kStart));
    }
    // The trials count wrong entries of the second password; wrong entries of the first leave it
    // alone.
    sim::SimDrive& StartTwoPasswords(std::uint8_t trials = 3) {
        return Start(
            sim::MakeTwoPasswordDrive("TVK0002", BlockOf("first"), BlockOf("second"), trials, AppWorld::kStart));
    }
    // The pointer is dereferenced unchecked, so one of the Start methods has to run first. The
    // window is looked up anew on each call.
    platform::HeadlessWindow& Window() { return *world.Toolkit().FindWindow("AuthenticateWindow"); }
    // TypeText replaces what the field holds. The length test below relies on this: "a" followed
    // by 32 x would otherwise make 33 characters and disable the button.
    void Submit(const std::string& password) {
        Window().TypeText("AuthenticateTextField", password);
        Window().Click("AuthenticateSubmit");
    }

    // GoogleTest builds a new fixture for each TEST_F, so no drive, alert or sleep carries over
    // from one test to the next.
    AppWorld world;
};

// The limit counts characters in the password encoding, not UTF-8 bytes. "caf\xC3\xA9" is five
// bytes here but four characters, and 32 x plus é is 33 characters and so too long. A text with a
// character the encoding lacks is refused whatever its length.
TEST_F(AuthenticateTest, SubmitIsEnabledOnlyForOneTo32OneByteCharacters) {
    StartOnePassword();
    const struct {
        std::string text;
        bool enabled;
    } cases[] = {
        {"", false},
        {"a", true},
        {std::string(32, 'x'), true},
        {std::string(33, 'x'), false},
        {"caf\xC3\xA9", true},  // é has one byte in the password encoding
        {std::string(32, 'x') + "\xC3\xA9", false},
        {"\xE6\x97\xA5\xE6\x9C\xAC", false},  // characters the encoding lacks
        {"pass\xF0\x9F\x94\x91", false},      // an emoji
    };
    // One window takes the texts in turn, so the button must also change back: it goes off at 33
    // characters and on again at the next row.
    for (const auto& c : cases) {
        Window().TypeText("AuthenticateTextField", c.text);
        EXPECT_EQ(Window().IsEnabled("AuthenticateSubmit"), c.enabled) << c.text;
    }
}

TEST_F(AuthenticateTest, OpensEmptyWithThePromptAndSubmitDisabled) {
    StartOnePassword();
    auto& window = Window();
    EXPECT_TRUE(window.IsVisible());
    EXPECT_TRUE(window.WasCentered());
    EXPECT_EQ(window.Text("AuthenticateMessage"), world.Text("IDS_ENTER_1ST_PASSWORD"));
    EXPECT_EQ(window.Text("AuthenticateTextField"), "");
    EXPECT_FALSE(window.IsEnabled("AuthenticateSubmit"));
    // Mode 1 goes with the final password, mode 2 with the first of two; a drive with one password
    // therefore opens in mode 1.
    EXPECT_EQ(world.App().TextInputMode, 1);
}

TEST_F(AuthenticateTest, TheFinalPasswordUnlocksTheDriveAndOpensTheUnlockedWindow) {
    auto& drive = StartOnePassword();
    // Drops the launch reads so that the list below can be exact.
    drive.ClearRequestLog();
    Submit("correct horse");

    // A final password that is accepted needs no status read afterwards: the single request is
    // enough to open the next window.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(AuthenticateRequest(false, "correct horse")));
    EXPECT_FALSE(Window().IsVisible());
    EXPECT_TRUE(world.Toolkit().FindWindow("UnlockedWindow")->IsVisible());
    EXPECT_EQ(drive.State().securityState, tovak::kStateUnlocked);
    EXPECT_THAT(world.Toolkit().Alerts(), IsEmpty());
    // The password has served and does not stay behind in the window.
    EXPECT_EQ(Window().Text("AuthenticateTextField"), "");
}

TEST_F(AuthenticateTest, TwoPasswordsGoThroughBothStages) {
    auto& drive = StartTwoPasswords();
    EXPECT_EQ(world.App().TextInputMode, 2);
    Submit("first");
    // The dispatch runs again and asks for the second password in the same window, emptied.
    EXPECT_TRUE(Window().IsVisible());
    EXPECT_EQ(Window().Text("AuthenticateMessage"), world.Text("IDS_ENTER_2ND_PASSWORD"));
    EXPECT_EQ(Window().Text("AuthenticateTextField"), "");
    EXPECT_EQ(world.App().TextInputMode, 1);
    Submit("second");

    // The log was not cleared, so the first three entries come from the launch. After the first
    // stage the status and hint are read again but the serial is not, and the stage byte changes
    // from 01 to 00.
    EXPECT_THAT(AppWorld::Requests(drive),
                ElementsAre(kSerialRead,
                            kStatusRead,
                            kHintRead,
                            AuthenticateRequest(true, "first"),
                            kStatusRead,
                            kHintRead,
                            AuthenticateRequest(false, "second")));
    EXPECT_TRUE(world.Toolkit().FindWindow("UnlockedWindow")->IsVisible());
}

TEST_F(AuthenticateTest, AWrongPasswordKeepsTheWindowAndTheTextAfterTwoPauses) {
    auto& drive = StartOnePassword();
    drive.ClearRequestLog();
    Submit("wrong");

    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_AUTHENTICATE_FAILED")));
    // Two separate sleeps of one second, not one of two seconds.
    EXPECT_THAT(world.Clock().Sleeps(), ElementsAre(1, 1));
    EXPECT_TRUE(Window().IsVisible());
    EXPECT_EQ(Window().Text("AuthenticateTextField"), "wrong");
    // The refusal is followed by one status read, which supplies the sense data that tells a wrong
    // password from other failures.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(AuthenticateRequest(false, "wrong"), kStatusRead));
    EXPECT_FALSE(world.Loop().QuitCalled());
    // The kept text is selected: the next try replaces it rather than adding to it.
    Window().TypeMore("AuthenticateTextField", "right");
    EXPECT_EQ(Window().Text("AuthenticateTextField"), "right");
}

TEST_F(AuthenticateTest, TheSecondPasswordsPromptAndRefusalWarnOfTheLimitedTrials) {
    StartTwoPasswords();
    Submit("first");
    const std::string prompt = Window().Text("AuthenticateMessage");
    EXPECT_EQ(prompt, world.Text("IDS_ENTER_2ND_PASSWORD"));
    Submit("not it");

    // Has to be an ASSERT: the next line indexes the first alert, which does not exist if the list
    // is empty.
    ASSERT_EQ(world.AlertMessages().size(), 1u);
    const std::string refusal = world.AlertMessages()[0];
    EXPECT_EQ(refusal, world.Text("IDS_ERR_AUTHENTICATE_2ND_FAILED"));
    // Comparing with world.Text alone would pass with any wording. These checks hold the texts
    // themselves to naming the trials and the loss of the key.
    for (const std::string& text : {prompt, refusal}) {
        EXPECT_THAT(text, testing::HasSubstr("trials")) << text;
        EXPECT_THAT(text, testing::HasSubstr("erases its key")) << text;
    }
    // The first password has no trials to count: its refusal says nothing of them.
    EXPECT_THAT(world.Text("IDS_ERR_AUTHENTICATE_FAILED"), testing::Not(testing::HasSubstr("trials")));
    Window().TypeMore("AuthenticateTextField", "second");
    EXPECT_EQ(Window().Text("AuthenticateTextField"), "second");
}

// The first of two passwords has no limited trials: its refusal is the plain one.
TEST_F(AuthenticateTest, AWrongFirstOfTwoPasswordsIsRefusedWithoutTheTrialsWarning) {
    StartTwoPasswords();
    Submit("not it");
    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_AUTHENTICATE_FAILED")));
    EXPECT_EQ(Window().Text("AuthenticateMessage"), world.Text("IDS_ENTER_1ST_PASSWORD"));
}

// With two trials the first wrong entry leaves one, so it gets the ordinary second-password
// notice. The next entry uses up the last trial: the drive goes to full lock, and the application
// reports it lost and quits. The correct first password costs no trial.
TEST_F(AuthenticateTest, RunningOutOfSecondPasswordTrialsReportsTheDriveLost) {
    auto& drive = StartTwoPasswords(2);
    Submit("first");
    Submit("not it");
    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_AUTHENTICATE_2ND_FAILED")));
    Submit("not it either");

    EXPECT_EQ(world.AlertMessages().back(), world.Text("IDS_ERR_TOVAK_DRIVE_LOST"));
    EXPECT_EQ(drive.State().securityState, tovak::kStateFullLock);
    EXPECT_FALSE(Window().IsVisible());
    EXPECT_TRUE(world.Loop().QuitCalled());
}

TEST_F(AuthenticateTest, ADriveGoneDuringTheRequestEndsTheApplication) {
    auto& drive = StartOnePassword();
    // Requests are numbered from the start of the drive's life, so the count so far plus one is
    // the next request, here the authenticate request itself.
    drive.LeaveBusAtRequest(drive.RequestCount() + 1);
    Submit("correct horse");

    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_NOT_FOUND_TOVAK")));
    EXPECT_TRUE(world.Loop().QuitCalled());
}

TEST_F(AuthenticateTest, AnyOtherRefusalIsShownWithItsSenseAndTheWindowStays) {
    auto& drive = StartOnePassword();
    // This sense differs from that of a wrong password, so the notice shows its three numbers
    // instead of the password refusal.
    drive.FailNextCommand(0xB3, {platform::kStatusStall, sim::Sense{0x02, 0x04, 0x00}});
    Submit("correct horse");

    EXPECT_THAT(world.AlertMessages(),
                ElementsAre(FormatText(world.Text("IDS_COMMAND_FAIL_WITH_SENSE_INFO"), {"2", "4", "0"})));
    // The sense data is read once, after the one-second pause.
    EXPECT_EQ(AppWorld::Requests(drive).back(), kStatusRead);
    // The last entry but one is the authenticate request, which proves that a single status read
    // followed it.
    EXPECT_EQ(AppWorld::Requests(drive).end()[-2].substr(0, 5), "40 B3");
    EXPECT_TRUE(Window().IsVisible());
    EXPECT_FALSE(world.Loop().QuitCalled());
}

TEST_F(AuthenticateTest, AnUnreadableStatusAfterARefusalIsShownAndTheWindowStays) {
    auto& drive = StartOnePassword();
    // The first number is the authenticate request; the next two cover the reads that could follow
    // it. No sense data can be had from either, so the notice is the plain one without numbers.
    drive.FailRequest(drive.RequestCount() + 1, {platform::kStatusStall, std::nullopt});
    drive.FailRequest(drive.RequestCount() + 2, {platform::kStatusStall, std::nullopt});
    drive.FailRequest(drive.RequestCount() + 3, {platform::kStatusStall, std::nullopt});
    Submit("correct horse");

    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_COMMAND_FAIL")));
    EXPECT_TRUE(Window().IsVisible());
}

// The answer to the authenticate request is lost (it ran out of time, or the connection failed) after the
// drive had acted on it: the state that the status read shows decides. A drive that moved on goes on as after
// a success; one that did not gets the notice for what happened to the request, never sense data that speaks
// of no refusal.
TEST(AuthenticateLostAnswer, TheDrivesStateDecidesWhatFollows) {
    // The rows pair each lost answer with a drive that did or did not carry the request out. When
    // the first stage passed, two status reads follow: one settles what became of the request, the
    // other belongs to the dispatch that asks for the second password.
    const struct {
        const char* name;
        bool twoPasswords;
        platform::RequestStatus status;
        bool carriedOut;
        std::vector<std::string> requestsAfter;  // after the authenticate request
        const char* window;                      // the window open afterwards
        std::vector<std::string> alerts;
    } cases[] = {
        {"UnlockedAfterTimeout", false, platform::kStatusTimeout, true, {kStatusRead}, "UnlockedWindow", {}},
        {"UnlockedAfterIoError", false, platform::kStatusIoError, true, {kStatusRead}, "UnlockedWindow", {}},
        // The first of two passwords was taken: the drive asks for the second.
        {"FirstStagePassedAfterTimeout",
         true,
         platform::kStatusTimeout,
         true,
         {kStatusRead, kStatusRead, kHintRead},
         "AuthenticateWindow",
         {}},
        {"NotCarriedOutAfterTimeout",
         false,
         platform::kStatusTimeout,
         false,
         {kStatusRead},
         "AuthenticateWindow",
         {"IDS_ERR_DRIVE_TIMEOUT"}},
        {"NotCarriedOutAfterIoError",
         false,
         platform::kStatusIoError,
         false,
         {kStatusRead},
         "AuthenticateWindow",
         {"IDS_ERR_DRIVE_IO"}},
    };
    for (const auto& c : cases) {
        // Each row needs a world of its own, because the launch, the alerts and the quit flag
        // cannot be rewound.
        AppWorld world;
        auto& drive =
            world.AddDrive(c.twoPasswords ? sim::MakeTwoPasswordDrive(
                                                "TVK0002", BlockOf("first"), BlockOf("second"), 3, AppWorld::kStart)
                                          : sim::MakeOnePasswordDrive("TVK0001", BlockOf("first"), AppWorld::kStart));
        world.App().showRealWindows = true;
        world.App().ApplicationDidFinishLaunching();
        drive.ClearRequestLog();
        // The last value decides whether the drive acts on the password before its answer is lost.
        drive.FailNextCommand(0xB3, {c.status, std::nullopt, c.carriedOut});
        auto& authenticate = *world.Toolkit().FindWindow("AuthenticateWindow");
        authenticate.TypeText("AuthenticateTextField", "first");
        authenticate.Click("AuthenticateSubmit");

        // On a drive with two passwords the first submit is the first stage, so the same flag
        // selects the stage byte.
        std::vector<std::string> expected{AuthenticateRequest(c.twoPasswords, "first")};
        expected.insert(expected.end(), c.requestsAfter.begin(), c.requestsAfter.end());
        EXPECT_EQ(AppWorld::Requests(drive), expected) << c.name;
        std::vector<std::string> alerts;
        for (const std::string& key : c.alerts) {
            alerts.push_back(world.Text(key));
        }
        EXPECT_EQ(world.AlertMessages(), alerts) << c.name;
        // UnlockedWindow may not exist if the unlock went wrong; the null check below turns that
        // into a failed expectation rather than a crash.
        auto* window = world.Toolkit().FindWindow(c.window);
        EXPECT_TRUE(window != nullptr && window->IsVisible()) << c.name;
        if (c.twoPasswords) {
            EXPECT_EQ(authenticate.Text("AuthenticateMessage"), world.Text("IDS_ENTER_2ND_PASSWORD")) << c.name;
        }
        EXPECT_FALSE(world.Loop().QuitCalled()) << c.name;
    }
}

// The row appears when bit 0 of the hint flags is set, the erase period is not zero and the hint
// could be read. For example 0xFE & 0x01 is 0, so that row stays hidden although seven bits are
// set.
TEST_F(AuthenticateTest, TheRemainingTimeIsShownWhenTheOwnerAskedAndAutoClearIsOn) {
    const struct {
        std::uint8_t hint;
        std::uint32_t erasePeriod;
        bool failHintRead;
        bool shown;
    } cases[] = {
        {0x01, 86400, false, true},
        {0x03, 86400, false, true},  // only bit 0 counts
        {0xFF, 86400, false, true},
        {0x00, 86400, false, false},
        {0xFE, 86400, false, false},  // every other bit set, bit 0 clear
        {0x01, 0, false, false},
        {0x01, 86400, true, false},
    };
    for (const auto& c : cases) {
        AppWorld caseWorld;
        auto state = sim::MakeOnePasswordDrive("TVK0001", BlockOf("pw"), AppWorld::kStart);
        state.hint[tovak::kHintFlagsOffset] = c.hint;
        state.time.erasePeriod = c.erasePeriod;
        auto& drive = caseWorld.AddDrive(state);
        // Armed before the launch, because the hint is read while the application starts.
        if (c.failHintRead) {
            drive.FailNextCommand(0xB6, {platform::kStatusStall, std::nullopt});
        }
        caseWorld.App().showRealWindows = true;
        caseWorld.App().ApplicationDidFinishLaunching();
        auto& window = *caseWorld.Toolkit().FindWindow("AuthenticateWindow");
        EXPECT_EQ(caseWorld.App().DisplayRemainingTimeAuthenticateWindow, c.shown) << int(c.hint);
        // A row without a remaining time is hidden, not left blank.
        EXPECT_EQ(window.IsHidden("AuthenticateRemainingTimeTitleText"), !c.shown) << int(c.hint);
        EXPECT_EQ(window.IsHidden("AuthenticateRemainingTimeText"), !c.shown) << int(c.hint);
        EXPECT_TRUE(window.IsVisible());
        caseWorld.Loop().AdvanceSeconds(1);
        EXPECT_EQ(window.Text("AuthenticateRemainingTimeText").empty(), !c.shown) << int(c.hint);
        // The time status is asked for on bit 0 alone, so the row with period 0 still reads it and
        // then hides the time. Flags 0x01 give 4 requests at launch and 1 in the elapsed second, 5
        // in all; flags 0x00, or a failed hint read, give 3 + 1 = 4.
        const bool readsTimeStatus = (c.hint & 0x01) != 0;
        EXPECT_EQ(AppWorld::Requests(drive).size(), (readsTimeStatus && !c.failHintRead ? 4u : 3u) + 1u) << int(c.hint);
    }
}

// The window serves one drive after another (the first stage, then the final one; a drive chosen again after
// another was removed): the drive clock of the one before is never shown, the time is written afresh by the
// next tick.
TEST_F(AuthenticateTest, TheDriveClockIsEmptiedWhenTheWindowOpens) {
    StartTwoPasswords();
    world.Loop().AdvanceSeconds(1);
    // Makes sure that there was a clock to empty; without it the check after the submit could pass
    // on a field that had never been written.
    ASSERT_FALSE(Window().Text("AuthenticateDeviceTimeText").empty());
    Submit("first");

    EXPECT_EQ(Window().Text("AuthenticateMessage"), world.Text("IDS_ENTER_2ND_PASSWORD"));
    // Has to come before the loop advances, since the next tick fills the field again.
    EXPECT_EQ(Window().Text("AuthenticateDeviceTimeText"), "");
    world.Loop().AdvanceSeconds(1);
    EXPECT_FALSE(Window().Text("AuthenticateDeviceTimeText").empty());
}

// The first stage hid the remaining time (its hint read failed); the final stage, whose read succeeds, shows
// it again.
TEST_F(AuthenticateTest, ARemainingTimeRowHiddenAtTheFirstStageIsShownAtTheFinalOne) {
    auto state = sim::MakeTwoPasswordDrive("TVK0002", BlockOf("first"), BlockOf("second"), 3, AppWorld::kStart);
    state.hint[tovak::kHintFlagsOffset] = tovak::kHintShowRemainingTime;
    state.time.erasePeriod = 86400;
    auto& drive = world.AddDrive(state);
    // Fails one hint read, the one at launch. The read after the first password then succeeds and
    // finds the flag and the period set above.
    drive.FailNextCommand(0xB6, {platform::kStatusStall, std::nullopt});
    world.App().showRealWindows = true;
    world.App().ApplicationDidFinishLaunching();
    ASSERT_TRUE(Window().IsHidden("AuthenticateRemainingTimeText"));
    Submit("first");

    EXPECT_FALSE(Window().IsHidden("AuthenticateRemainingTimeTitleText"));
    EXPECT_FALSE(Window().IsHidden("AuthenticateRemainingTimeText"));
    world.Loop().AdvanceSeconds(1);
    EXPECT_FALSE(Window().Text("AuthenticateRemainingTimeText").empty());
}

TEST_F(AuthenticateTest, CancelEndsTheApplicationWithoutTouchingTheDrive) {
    auto& drive = StartOnePassword();
    drive.ClearRequestLog();
    Window().Click("AuthenticateCancel");
    EXPECT_TRUE(world.Loop().QuitCalled());
    EXPECT_THAT(AppWorld::Requests(drive), IsEmpty());
}

}  // namespace

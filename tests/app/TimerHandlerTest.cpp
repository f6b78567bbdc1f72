// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/Calendar.h"
#include "support/AppFixture.h"

namespace {

using testing_support::AppWorld;
using testing_support::BlockOf;

// A locked drive whose clock reads `driveUtc` now, with the remaining-time display on.
class TimerTest : public testing::Test {
protected:
    // Opens the authentication window and runs one tick, so a test starts with both texts already
    // filled in. The drive is returned so that the test can change its state or make a command
    // fail before the next tick.
    sim::SimDrive& StartWithDriveClock(const platform::CalendarFields& driveUtc, std::uint32_t remaining = 86400) {
        auto state = sim::MakeOnePasswordDrive("TVK0001", BlockOf("pw"), AppWorld::kStart);
        state.hint[tovak::kHintFlagsOffset] = tovak::kHintShowRemainingTime;
        // The offset is what the drive's clock adds to the computer's. The first tick comes one
        // second after kStart, so measuring from kStart + 1 makes that tick show exactly
        // `driveUtc`.
        state.time.offsetSeconds = platform::UnixSecondsFromUtc(driveUtc) - (AppWorld::kStart + 1);
        state.time.erasePeriod = remaining;
        // The count also starts at the first tick, so the whole of `remaining` is still left then.
        state.time.eraseCountStart = AppWorld::kStart + 1;
        auto& drive = world.AddDrive(state);
        world.App().showRealWindows = true;
        world.App().ApplicationDidFinishLaunching();
        world.Loop().AdvanceSeconds(1);
        return drive;
    }
    // The window pointer is used unchecked, so call this only once StartWithDriveClock has opened
    // the window.
    std::string Field(std::string_view name) { return world.Toolkit().FindWindow("AuthenticateWindow")->Text(name); }

    AppWorld world;
};

// The computer's clock in the main settings window is its local time, "yyyy/MM/dd HH:mm:ss".
TEST(ComputerClock, IsShownInLocalTime) {
    // All three texts are the same moment, 09:07:46 UTC on March 5. Nine hours ahead gives
    // 18:07:46, and ten hours behind falls on the day before, at 23:07:46.
    const struct {
        int utcOffset;
        const char* shown;
    } cases[] = {
        {9 * 3600, "2026/03/05 18:07:46"},
        {-5 * 3600, "2026/03/05 04:07:46"},
        {-10 * 3600, "2026/03/04 23:07:46"},
    };
    for (const auto& c : cases) {
        // Each case launches the application in a world of its own, so no window or clock offset
        // carries over to the next.
        AppWorld world;
        world.Clock().SetUtcOffset(c.utcOffset);
        world.AddDrive(sim::MakeBlankDrive("TVK0001"));
        world.App().showRealWindows = true;
        world.App().ApplicationDidFinishLaunching();
        world.Loop().AdvanceSeconds(1);
        const auto* window = world.Toolkit().FindWindow("MainSettingsWindow");
        // ends the test here on a missing window, before the pointer is used.
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Text("PCTimeText"), c.shown) << c.utcOffset;
    }
}

// 23:30 on December 31 plus nine hours is 08:30 in the next year, and 01:00 on January 1 less five
// hours is 20:00 in the last one. The case without an offset checks that single digits are padded
// with a zero.
TEST_F(TimerTest, TheDriveClockIsShownInLocalTimeAcrossAYearBoundary) {
    const struct {
        int utcOffset;
        platform::CalendarFields driveUtc;
        const char* shown;
    } cases[] = {
        {9 * 3600, {2026, 12, 31, 23, 30, 0}, "2027/01/01 08:30:00"},
        {-5 * 3600, {2027, 1, 1, 1, 0, 0}, "2026/12/31 20:00:00"},
        {0, {2026, 3, 5, 9, 7, 46}, "2026/03/05 09:07:46"},
    };
    for (const auto& c : cases) {
        AppWorld caseWorld;
        caseWorld.Clock().SetUtcOffset(c.utcOffset);
        auto state = sim::MakeOnePasswordDrive("TVK0001", BlockOf("pw"), AppWorld::kStart);
        state.time.offsetSeconds = platform::UnixSecondsFromUtc(c.driveUtc) - (AppWorld::kStart + 1);
        caseWorld.AddDrive(state);
        caseWorld.App().showRealWindows = true;
        caseWorld.App().ApplicationDidFinishLaunching();
        caseWorld.Loop().AdvanceSeconds(1);
        EXPECT_EQ(caseWorld.Toolkit().FindWindow("AuthenticateWindow")->Text("AuthenticateDeviceTimeText"), c.shown);
    }
}

// Each count takes its plural form: never "1 days".
TEST_F(TimerTest, RemainingTimeInDaysHoursAndMinutesWithoutSeconds) {
    // Leftover seconds are dropped, not rounded up: 59 seconds show as 0 min. Days and hours are
    // left out when they are zero, but minutes are always written, so 30 whole days read "30 days
    // 0 min".
    const struct {
        std::uint32_t remaining;
        const char* shown;
    } cases[] = {
        {86400 + 3600 + 60 + 1, "1 day 1 hour 1 min"},
        {2 * 86400 + 2 * 3600 + 120, "2 days 2 hours 2 min"},
        {3600, "1 hour 0 min"},
        {59, "0 min"},
        {30 * 86400, "30 days 0 min"},
    };
    for (const auto& c : cases) {
        AppWorld caseWorld;
        auto state = sim::MakeOnePasswordDrive("TVK0001", BlockOf("pw"), AppWorld::kStart);
        state.hint[tovak::kHintFlagsOffset] = tovak::kHintShowRemainingTime;
        state.time.erasePeriod = c.remaining + 1;  // one second counts before the first tick
        // Unlike in StartWithDriveClock, the count starts at kStart itself. For the 3600 case the
        // period is 3601, one second has gone by at the tick, and exactly one hour is left.
        state.time.eraseCountStart = AppWorld::kStart;
        caseWorld.AddDrive(state);
        caseWorld.App().showRealWindows = true;
        caseWorld.App().ApplicationDidFinishLaunching();
        caseWorld.Loop().AdvanceSeconds(1);
        EXPECT_EQ(caseWorld.Toolkit().FindWindow("AuthenticateWindow")->Text("AuthenticateRemainingTimeText"), c.shown)
            << c.remaining;
    }
}

TEST_F(TimerTest, AnInvalidClockIsSaidSoAndRemembered) {
    auto& drive = StartWithDriveClock({2026, 3, 5, 9, 7, 46});
    // The clock turns invalid only after a good first reading, so the next tick has to replace a
    // time that is already shown.
    drive.MutableState().time.clockValid = false;
    world.Loop().AdvanceSeconds(1);
    EXPECT_EQ(Field("AuthenticateDeviceTimeText"), world.Text("IDS_ERR_TIME_STATUS_INVALID"));
    EXPECT_TRUE(world.App().TimeStatusInvalid);
    // The remaining time is still computed.
    EXPECT_FALSE(Field("AuthenticateRemainingTimeText").empty());
}

TEST_F(TimerTest, AnExpiredPeriodShowsExpired) {
    // Of the two seconds, counted from the first tick, one is still left at the second tick. The
    // expired text therefore has to come from the drive's own flag, not from the subtraction.
    auto& drive = StartWithDriveClock({2026, 3, 5, 9, 7, 46}, 2);
    drive.MutableState().time.eraseExpired = true;
    world.Loop().AdvanceSeconds(1);
    EXPECT_EQ(Field("AuthenticateRemainingTimeText"), world.Text("IDS_EXPIRED"));
}

TEST_F(TimerTest, AFailedReadKeepsTheLastTexts) {
    auto& drive = StartWithDriveClock({2026, 3, 5, 9, 7, 46});
    const auto shown = Field("AuthenticateDeviceTimeText");
    // Only the next 0xBA command fails, and it is set up after the first tick has filled in the
    // text. A successful read would have moved the time on by a second, so an equal text shows
    // that the old one was kept.
    drive.FailNextCommand(0xBA, {platform::kStatusStall, std::nullopt});
    world.Loop().AdvanceSeconds(1);
    EXPECT_EQ(Field("AuthenticateDeviceTimeText"), shown);
    EXPECT_TRUE(world.Toolkit().Alerts().empty());
}

TEST_F(TimerTest, TicksAreHeldWhileAnAlertIsOpen) {
    StartWithDriveClock({2026, 3, 5, 9, 7, 46});
    // The launch has already delivered ticks, so the test compares with this count instead of with
    // zero.
    const int before = world.Loop().TicksDelivered();
    world.Loop().EnterModal();
    world.Loop().AdvanceSeconds(3);
    EXPECT_EQ(world.Loop().TicksDelivered(), before);
    world.Loop().LeaveModal();
    world.Loop().RunPending();
    // Three seconds passed under the alert, yet just one tick follows it: missed ticks are merged,
    // not replayed one by one.
    EXPECT_EQ(world.Loop().TicksDelivered(), before + 1);
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// tovakctl's session in the test's process, on the virtual clock, where the drive or the disk service is made
// to fail: the exit statuses of a busy volume, a drive that does not answer in time, and one that leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "app/ctl/CommandLineSession.h"
#include "support/AppFixture.h"
#include "support/TovakctlRun.h"
#include "support/UsualSetupPlan.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing_support::AppWorld;
using testing_support::BlockOf;

// Standard streams held in memory; the lines it is given are what standard input holds.
class MemoryTerminal : public platform::Terminal {
public:
    bool InputIsTerminal() const override { return false; }
    std::optional<tovak::Secret> ReadSecretLine(const std::string& /*prompt*/) override { return NextLine(); }
    std::optional<tovak::Secret> ReadSecretLineFrom(int /*descriptor*/) override { return NextLine(); }
    bool IsOpenDescriptor(int /*descriptor*/) const override { return true; }
    std::optional<std::string> Ask(const std::string& /*question*/) override { return std::nullopt; }
    void WriteOutput(std::string_view text) override { output += text; }
    void WriteError(std::string_view text) override { error += text; }

    std::deque<std::string> lines;
    std::string output;
    std::string error;

private:
    std::optional<tovak::Secret> NextLine() {
        if (lines.empty()) {
            return std::nullopt;
        }
        std::string line = lines.front();
        lines.pop_front();
        return tovak::Secret::TakeText(line);
    }
};

// A clock whose every sleep ends with `afterSleep`.
class PollingClock : public platform::Clock {
public:
    PollingClock(platform::Clock& clock, std::function<void()> afterSleep)
        : clock_(clock), afterSleep_(std::move(afterSleep)) {}
    platform::UnixSeconds Now() const override { return clock_.Now(); }
    platform::CalendarFields LocalFields(platform::UnixSeconds moment) const override {
        return clock_.LocalFields(moment);
    }
    platform::CalendarFields UtcFields(platform::UnixSeconds moment) const override { return clock_.UtcFields(moment); }
    void SleepSeconds(int seconds) override {
        clock_.SleepSeconds(seconds);
        afterSleep_();
    }

private:
    platform::Clock& clock_;
    std::function<void()> afterSleep_;
};

class SessionTest : public testing::Test {
protected:
    SessionTest()
        : drive_(world_.AddDrive(sim::MakeUnlockedDrive("OPEN", {BlockOf("pw"), std::nullopt, 0}, AppWorld::kStart))) {
        world_.Host().Refresh();
    }

    int Run(const std::string& command) {
        options_.command = command;
        options_.yes = true;
        ctl::CommandLineToolkit toolkit(
            terminal_, world_.Text("IDS_CANCEL_BUTTON"), [](const std::string&) { return true; });
        ctl::CommandLineSession session(world_.Services(toolkit, loop_), loop_, toolkit, terminal_, options_);
        return session.Run();
    }
    std::vector<std::string> Requests() const { return AppWorld::Requests(drive_); }

    AppWorld world_{AppWorld::DiskService::kSimulatedHost};
    sim::SimDrive& drive_;
    ctl::CommandLineEventLoop loop_;
    MemoryTerminal terminal_;
    ctl::CommandLineOptions options_;
};

TEST_F(SessionTest, ABusyVolumeKeepsTheDriveUnlockedAndEndsWithStatusSix) {
    ASSERT_TRUE(world_.Host().SetBusy("sdc1", true));
    EXPECT_EQ(Run("lock"), ctl::kExitBusy);
    EXPECT_THAT(terminal_.error, HasSubstr(world_.Text("IDS_ERR_LOGOFF_STILL_UNLOCKED")));
    EXPECT_EQ(std::count(terminal_.error.begin(), terminal_.error.end(), '\n'), 1) << terminal_.error;
    for (const auto& request : Requests()) {
        EXPECT_THAT(request, testing::Not(HasSubstr(testing_support::kLogoutRequest)));
    }
}

TEST_F(SessionTest, ADriveThatDoesNotAnswerInTimeEndsWithStatusSeven) {
    drive_.FailNextCommand(0xBC, sim::Fault{platform::kStatusTimeout, std::nullopt, false});
    EXPECT_EQ(Run("erase-key"), ctl::kExitNoAnswer);
    EXPECT_THAT(terminal_.error, HasSubstr("did not answer in time"));
}

TEST_F(SessionTest, ADriveThatLeavesDuringTheLogOffEndsWithStatusFive) {
    // The serial number, the state, the area table: the drive leaves before the logout request.
    drive_.LeaveBusAtRequest(4);
    EXPECT_EQ(Run("lock"), ctl::kExitNoDrive);
    EXPECT_THAT(terminal_.error, HasSubstr("No TOVAK drive found"));
}

TEST_F(SessionTest, ARefusalWithoutANamedReasonEndsWithStatusOne) {
    drive_.FailNextCommand(0xBB, sim::Fault{platform::kStatusStall, sim::Sense{0x05, 0x20, 0x00}, false});
    EXPECT_EQ(Run("set-clock"), ctl::kExitFailed);
    EXPECT_THAT(terminal_.error, HasSubstr("sense key 5, code 32, qualifier 0"));
}

TEST_F(SessionTest, UnlockWithMountHasTheDiskServiceMountAnUnmountedSecureVolume) {
    ASSERT_TRUE(world_.Host().Unmount("sdc1").Succeeded());
    options_.mount = true;
    EXPECT_EQ(Run("unlock"), ctl::kExitDone) << terminal_.error;
    const std::string mountPoint = (world_.Host().VolumesFolder() / "OPEN DISK2").string();
    EXPECT_EQ(terminal_.output, "/dev/sdc1\n" + mountPoint + "\n");
    EXPECT_THAT(ctl_testing::ReadFile(world_.MountsFile()), HasSubstr("/dev/sdc1"));
}

// The windows and the command line drive the same flows: the requests that reach the drive are the same, in
// the same order, but for what only one of them reads for its own display.
class SameRequestsTest : public testing::Test {
protected:
    // The drive's requests when the owner goes through `windows` in the application.
    static std::vector<std::string> ThroughTheWindows(const sim::DriveState& state,
                                                      const std::function<void(AppWorld&)>& windows) {
        AppWorld world(AppWorld::DiskService::kSimulatedHost);
        auto& drive = world.AddDrive(state);
        world.Host().Refresh();
        world.App().showRealWindows = true;
        world.App().ApplicationDidFinishLaunching();
        windows(world);
        return AppWorld::Requests(drive);
    }
    // The drive's requests when tovakctl runs `command` with `lines` on standard input.
    static std::vector<std::string> ThroughTheCommandLine(const sim::DriveState& state,
                                                          const std::string& command,
                                                          std::deque<std::string> lines = {}) {
        AppWorld world(AppWorld::DiskService::kSimulatedHost);
        auto& drive = world.AddDrive(state);
        world.Host().Refresh();
        ctl::CommandLineEventLoop loop;
        MemoryTerminal terminal;
        terminal.lines = std::move(lines);
        ctl::CommandLineOptions options;
        options.command = command;
        ctl::CommandLineToolkit toolkit(
            terminal, world.Text("IDS_CANCEL_BUTTON"), [](const std::string&) { return false; });
        EXPECT_EQ(ctl::CommandLineSession(world.Services(toolkit, loop), loop, toolkit, terminal, options).Run(),
                  ctl::kExitDone)
            << terminal.error;
        return AppWorld::Requests(drive);
    }
    static std::vector<std::string> Without(std::vector<std::string> requests, const std::string& left) {
        std::erase_if(requests, [&left](const std::string& request) { return request.starts_with(left); });
        return requests;
    }
};

TEST_F(SameRequestsTest, LockIsTheLogOffButtonOfTheUnlockingWindow) {
    const auto state = sim::MakeUnlockedDrive("OPEN", {BlockOf("pw"), std::nullopt, 0}, AppWorld::kStart);
    const auto windows = ThroughTheWindows(
        state, [](AppWorld& world) { world.Toolkit().FindWindow("UnlockingWindow")->Click("UnlockingLogOff"); });
    EXPECT_THAT(windows, testing::Contains(testing_support::kLogoutRequest));
    EXPECT_EQ(ThroughTheCommandLine(state, "lock"), windows);
}

// The authentication window reads the hint byte for its remaining-time row; the command line reads the area
// table after the unlock, to print the secure area's device.
TEST_F(SameRequestsTest, UnlockIsTheAuthenticationWindowsSubmit) {
    const auto state = sim::MakeTwoPasswordDrive("TWO", BlockOf("one"), BlockOf("two"), 3, AppWorld::kStart);
    const auto windows = ThroughTheWindows(state, [](AppWorld& world) {
        for (const char* password : {"one", "two"}) {
            auto& window = *world.Toolkit().FindWindow("AuthenticateWindow");
            window.TypeText("AuthenticateTextField", password);
            window.Click("AuthenticateSubmit");
        }
    });
    ASSERT_TRUE(std::count(windows.begin(), windows.end(), testing_support::kHintRead) > 0) << "the window opened";
    const auto commandLine = ThroughTheCommandLine(state, "unlock", {"one", "two"});
    EXPECT_EQ(Without(commandLine, testing_support::kAreaTableRead), Without(windows, testing_support::kHintRead));
}

// The first setup: the owner's choices in the main settings window and its dialogs, and the same as a plan
// with the passwords and the key on standard input. From the spin-up on, both send the same requests, the
// reconnect included; the timer's clock reads aside, which come once a second in either.
class SameSetupRequestsTest : public SameRequestsTest, public testing::WithParamInterface<bool> {
protected:
    static constexpr std::uint32_t kThreeDays = 3 * 86400;

    static std::vector<std::string> FromTheSpinUp(std::vector<std::string> requests) {
        std::erase_if(requests,
                      [](const std::string& request) { return request.starts_with(testing_support::kTimeStatusRead); });
        const auto spinUp = std::find_if(requests.begin(), requests.end(), [](const std::string& request) {
            return request.starts_with("C0 C0 0001");
        });
        return {spinUp, requests.end()};
    }

    static void PlanThroughTheWindows(AppWorld& world, bool twoPasswords) {
        auto& toolkit = world.Toolkit();
        auto& window = *toolkit.FindWindow("MainSettingsWindow");
        PlanUsualSetupThroughTheWindows(toolkit, window, twoPasswords);
        window.Click("MainSettingsOKButton");
        for (int second = 0; second < 6; ++second) {
            world.Loop().AdvanceSeconds(1);
            world.Bus().Poll();
        }
        world.Loop().RunPending();
    }

    static std::vector<std::string> SetUpFromThePlan(const sim::DriveState& state, bool twoPasswords) {
        AppWorld world(AppWorld::DiskService::kSimulatedHost);
        auto& drive = world.AddDrive(state);
        world.Host().Refresh();
        ctl::CommandLineEventLoop loop;
        MemoryTerminal terminal;
        terminal.lines = twoPasswords ? std::deque<std::string>{"first pw", "second pw", "00112233"}
                                      : std::deque<std::string>{"first pw", "00112233"};
        ctl::CommandLineOptions options;
        options.command = "setup";
        options.keyDescriptor = 4;
        options.setupPlan = ctl::SetupPlan{{{100, false}, {50, true}},
                                           twoPasswords,
                                           static_cast<std::uint8_t>(twoPasswords ? 5 : 0),
                                           KeyChoice::kTyped,
                                           kThreeDays,
                                           1800,
                                           true};
        ctl::CommandLineToolkit toolkit(
            terminal, world.Text("IDS_CANCEL_BUTTON"), [](const std::string&) { return false; });
        auto services = world.Services(toolkit, loop);
        // Each second the bus brings back a drive whose reconnect time has come, as the windows' test ticks do.
        PollingClock clock(services.clock, [&world] {
            world.Bus().Poll();
            // The world's bus posts its notices to the world's loop.
            world.Loop().RunPending();
        });
        ctl::CommandLineSession session({toolkit,
                                         loop,
                                         services.strings,
                                         clock,
                                         services.usb,
                                         services.files,
                                         services.registry,
                                         services.mounts,
                                         services.disks,
                                         services.holders,
                                         services.users},
                                        loop,
                                        toolkit,
                                        terminal,
                                        options);
        session.Run();
        EXPECT_THAT(terminal.error, HasSubstr(world.Text("IDS_NOW_SETTING")));
        return AppWorld::Requests(drive);
    }
};

TEST_P(SameSetupRequestsTest, SetupIsTheMainSettingsWindowsFirstSetup) {
    const bool twoPasswords = GetParam();
    const auto state = sim::MakeBlankDrive("NEW");
    const auto windows =
        ThroughTheWindows(state, [twoPasswords](AppWorld& world) { PlanThroughTheWindows(world, twoPasswords); });
    ASSERT_TRUE(std::count(windows.begin(), windows.end(), std::string("40 C1 0001 0001 0000")) == 1)
        << "the windows' setup reconnected the drive";
    EXPECT_EQ(FromTheSpinUp(SetUpFromThePlan(state, twoPasswords)), FromTheSpinUp(windows));
}

INSTANTIATE_TEST_SUITE_P(OneAndTwoPasswords, SameSetupRequestsTest, testing::Bool());

}  // namespace

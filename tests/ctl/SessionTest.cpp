// SPDX-License-Identifier: GPL-3.0-or-later
// tovakctl's session in the test's process, on the virtual clock, where the drive or the disk service is made
// to fail: the exit statuses of a busy volume, a drive that does not answer in time, and one that leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

#include "app/ctl/CommandLineSession.h"
#include "support/AppFixture.h"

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

}  // namespace

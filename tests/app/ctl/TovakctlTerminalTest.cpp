// SPDX-License-Identifier: GPL-3.0-or-later
// tovakctl on a terminal: passwords typed without echo, destructive questions with No as the default, Ctrl-C.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>

#include "support/TovakctlRun.h"

namespace {

using ctl_testing::SimFolder;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// tovakctl with a terminal of its own as standard input, output and error.
class OnTerminal {
public:
    explicit OnTerminal(const std::vector<std::string>& arguments) {
        // In the child forkpty returns 0 with the new terminal as its standard streams; the parent
        // gets the other end in terminal_, through which it types and reads.
        pid_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            ctl_testing::ExecTovakctl(arguments);
        }
    }
    ~OnTerminal() {
        // A status still below zero means Finish has not reaped the child, as when an ASSERT ends
        // the test early. After Finish the pid may belong to another process and must not be
        // signalled.
        if (pid_ > 0 && exitStatus_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(terminal_);
    }

    // Reads what the program shows until `text` appears; false after a while without it.
    bool WaitFor(const std::string& text) {
        // At most 200 polls of 50 ms, about ten seconds of silence. The search covers everything
        // shown so far, so waiting again for a text already seen returns at once.
        for (int tries = 0; tries < 200 && shown_.find(text) == std::string::npos; ++tries) {
            pollfd end{terminal_, POLLIN, 0};
            if (::poll(&end, 1, 50) > 0) {
                char chunk[1024];
                const auto count = ::read(terminal_, chunk, sizeof chunk);
                // On Linux the read fails once the program has closed its side of the terminal, so
                // this is the normal end of the output.
                if (count <= 0) {
                    break;
                }
                shown_.append(chunk, static_cast<std::size_t>(count));
            }
        }
        return shown_.find(text) != std::string::npos;
    }
    void Type(const std::string& text) const {
        [[maybe_unused]] const auto n = ::write(terminal_, text.data(), text.size());
    }
    bool EchoOn() const {
        // Asked on this end, Linux gives the settings of the program's terminal, so the echo can
        // still be read after the program has ended.
        termios settings{};
        ::tcgetattr(terminal_, &settings);
        return (settings.c_lflag & ECHO) != 0;
    }
    int Finish() {
        // A text not expected in the output, so the wait runs until the terminal closes and
        // gathers the rest of the output in shown_ before the child is reaped.
        WaitFor("\x04never");
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // A death by signal counts as in a shell: SIGINT, number 2, gives 130.
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exitStatus_;
    }
    const std::string& Shown() const { return shown_; }

private:
    int terminal_ = -1;
    pid_t pid_ = -1;
    int exitStatus_ = -1;
    std::string shown_;
};

TEST(TovakctlTerminal, APasswordTypedOnTheTerminalIsNotEchoed) {
    SimFolder folder;
    folder.Sim("create one-password --password Kw9secret --serial ONE");
    OnTerminal run(folder.Arguments({"unlock"}));
    ASSERT_TRUE(run.WaitFor("Enter the password of the drive:"));
    EXPECT_FALSE(run.EchoOn());
    run.Type("Kw9secret\n");
    EXPECT_EQ(run.Finish(), 0) << run.Shown();
    EXPECT_THAT(run.Shown(), HasSubstr("/dev/sdc1"));
    // The start of the password is enough to look for, so a partial echo fails too.
    EXPECT_THAT(run.Shown(), Not(HasSubstr("Kw9")));
}

TEST(TovakctlTerminal, ReturnAtTheQuestionOfClearMeansNo) {
    SimFolder folder;
    folder.Sim("create unlocked --password secret --serial OPEN");
    OnTerminal run(folder.Arguments({"clear"}));
    ASSERT_TRUE(run.WaitFor("[y/N]"));
    run.Type("\n");
    EXPECT_EQ(run.Finish(), 1);
    EXPECT_THAT(run.Shown(), HasSubstr("Nothing was done."));
    // Only the area table was read, to tell whether the drive has a secure area.
    EXPECT_THAT(folder.TakeRequests("OPEN"), ElementsAre("C0 C2 0000 0000 0100 00000000"));
}

TEST(TovakctlTerminal, YesAtTheQuestionOfEraseKeyGoesOn) {
    SimFolder folder;
    folder.Sim("create unlocked --password secret --serial OPEN");
    OnTerminal run(folder.Arguments({"erase-key"}));
    ASSERT_TRUE(run.WaitFor("[y/N]"));
    run.Type("y\n");
    EXPECT_EQ(run.Finish(), 0) << run.Shown();
    // The value 0001 is an erase period of one second. Other requests surround it, so the check is
    // for its presence alone.
    EXPECT_THAT(folder.TakeRequests("OPEN"), testing::Contains("40 BC 0001 0000 0000 00000000"));
}

TEST(TovakctlTerminal, CtrlCAtThePasswordPromptEndsCleanlyWithTheEchoBack) {
    SimFolder folder;
    folder.Sim("create one-password --password secret --serial ONE");
    OnTerminal run(folder.Arguments({"unlock"}));
    ASSERT_TRUE(run.WaitFor("Enter the password of the drive:"));
    ASSERT_FALSE(run.EchoOn());
    // Byte 3 is the terminal's interrupt character: it raises SIGINT in the program instead of
    // joining the three letters typed before it.
    run.Type("sec\x03");
    EXPECT_EQ(run.Finish(), 130);
    EXPECT_TRUE(run.EchoOn());
    EXPECT_THAT(folder.TakeRequests("ONE"), ElementsAre("C0 C0 0000 0000 0024 00000000"));
}

}  // namespace

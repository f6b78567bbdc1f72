// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.h"

namespace {

using testing::HasSubstr;

// Runs the built program as a child process with a simulation folder it cannot use, and checks
// that it ends by itself with a failure status and a message on stderr. The helper starts it
// through the shell, reads its output to the end and only then collects the exit status, so each
// test judges a finished run. An exit status of -1 stands for a run that could not be started or
// did not exit normally.
struct Outcome {
    int exitStatus = -1;
    std::string standardError;
};

// Runs the program with one argument after --simulate, on no display, and keeps what it says on stderr. A
// program that opens its window instead of ending is stopped after a while and fails the test.
Outcome RunWithSimulationFolder(const std::string& folder) {
    // The order of the redirections matters: stderr is joined to the pipe first, then stdout alone
    // goes to /dev/null. The quotes keep an empty folder as an argument of its own, and mean that
    // a folder's path must hold no single quote.
    const std::string command = std::string("QT_QPA_PLATFORM=offscreen timeout 20 '") + TOVAK_PROGRAM +
                                "' --simulate '" + folder + "' 2>&1 >/dev/null";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return outcome;
    }
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr) {
        outcome.standardError += chunk.data();
    }
    const int status = pclose(pipe);
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(CommandLine, AnEmptySimulationFolderEndsWithAMessage) {
    const auto outcome = RunWithSimulationFolder("");
    EXPECT_NE(outcome.exitStatus, 0);
    // 124 is what timeout returns when it had to stop the program.
    EXPECT_NE(outcome.exitStatus, 124) << "the program did not end";
    EXPECT_THAT(outcome.standardError, HasSubstr("empty"));
    EXPECT_THAT(outcome.standardError, testing::Not(HasSubstr("terminate called")));
}

TEST(CommandLine, ASimulationFolderThatCannotBeMadeEndsWithAMessage) {
    testing_support::TempDir temp;
    // A plain file stands where a parent folder would be needed, so creating the folder fails for
    // any user, the superuser included.
    std::ofstream(temp / "a-file") << "not a folder";
    const std::string folder = (temp / "a-file/drives").string();
    const auto outcome = RunWithSimulationFolder(folder);
    EXPECT_NE(outcome.exitStatus, 0);
    EXPECT_NE(outcome.exitStatus, 124) << "the program did not end";
    EXPECT_THAT(outcome.standardError, HasSubstr(folder));
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(CommandLine, ASimulationFolderThatCannotBeWrittenEndsWithAMessage) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser may write in any folder";
    }
    testing_support::TempDir temp;
    const auto folder = temp / "read-only";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const auto outcome = RunWithSimulationFolder(folder.string());
    // Restored before the checks, so the folder is writable again whatever they find.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_NE(outcome.exitStatus, 0);
    EXPECT_NE(outcome.exitStatus, 124) << "the program did not end";
    EXPECT_THAT(outcome.standardError, HasSubstr(folder.string()));
}

}  // namespace

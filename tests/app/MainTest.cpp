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

struct Outcome {
    int exitStatus = -1;
    std::string said;  // what the command wrote to the pipe
};

// Runs a shell command and keeps what it writes to standard output.
Outcome RunCommand(const std::string& command) {
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return outcome;
    }
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr) {
        outcome.said += chunk.data();
    }
    const int status = pclose(pipe);
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Runs the program with one argument after --simulate, on no display, and keeps what it says on stderr. A
// program that opens its window instead of ending is stopped after a while and fails the test.
Outcome RunWithSimulationFolder(const std::string& folder) {
    return RunCommand(std::string("QT_QPA_PLATFORM=offscreen timeout 20 '") + TOVAK_PROGRAM + "' --simulate '" +
                      folder + "' 2>&1 >/dev/null");
}

// Runs the program with the arguments and the environment's words before it, with no display at all, and
// keeps what it says on standard output and standard error.
Outcome RunWithoutDisplay(const std::string& environment, const std::string& arguments) {
    return RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE -u LC_ALL " + environment +
                      " timeout 20 '" + TOVAK_PROGRAM + "' " + arguments + " 2>&1");
}

// The command line is read before anything needs a display: a mistake ends with status 2 as the manual
// says, and the help answers, in the owner's language, instead of Qt's abort for want of a display.
TEST(CommandLine, IsReadWithoutADisplayInTheOwnersLanguage) {
    const struct {
        const char* environment;
        const char* arguments;
        int exitStatus;
        const char* said;
    } cases[] = {
        {"LANG=en_US.UTF-8", "--bogus", 2, "unknown option --bogus"},
        {"LANG=de_DE.UTF-8", "--bogus", 2, "unbekannte Option --bogus"},
        {"LANG=en_US.UTF-8", "extra", 2, "unexpected argument extra"},
        {"LANG=en_US.UTF-8", "--help", 0, "Work with the simulated drives"},
        {"LANG=de_DE.UTF-8", "--help", 0, "Mit den simulierten Laufwerken"},
        {"LANG=en_US.UTF-8", "--help-all", 0, "-platform PLATFORM"},
        {"LANG=en_US.UTF-8", "-platform offscreen --version", 0, "tovak "},
    };
    for (const auto& c : cases) {
        const auto answer = RunWithoutDisplay(c.environment, c.arguments);
        EXPECT_EQ(answer.exitStatus, c.exitStatus) << c.environment << " " << c.arguments << ": " << answer.said;
        EXPECT_THAT(answer.said, HasSubstr(c.said)) << c.environment << " " << c.arguments;
    }
}

TEST(CommandLine, AnEmptySimulationFolderEndsWithAMessage) {
    const auto outcome = RunWithSimulationFolder("");
    EXPECT_NE(outcome.exitStatus, 0);
    EXPECT_NE(outcome.exitStatus, 124) << "the program did not end";
    EXPECT_THAT(outcome.said, HasSubstr("empty"));
    EXPECT_THAT(outcome.said, testing::Not(HasSubstr("terminate called")));
}

TEST(CommandLine, ASimulationFolderThatCannotBeMadeEndsWithAMessage) {
    testing_support::TempDir temp;
    std::ofstream(temp / "a-file") << "not a folder";
    const std::string folder = (temp / "a-file/drives").string();
    const auto outcome = RunWithSimulationFolder(folder);
    EXPECT_NE(outcome.exitStatus, 0);
    EXPECT_NE(outcome.exitStatus, 124) << "the program did not end";
    EXPECT_THAT(outcome.said, HasSubstr(folder));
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
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_NE(outcome.exitStatus, 0);
    EXPECT_NE(outcome.exitStatus, 124) << "the program did not end";
    EXPECT_THAT(outcome.said, HasSubstr(folder.string()));
}

}  // namespace

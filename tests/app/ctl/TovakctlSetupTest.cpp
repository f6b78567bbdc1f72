// SPDX-License-Identifier: GPL-3.0-or-later
// tovakctl setup as a provisioning script runs it: a plan file, the passwords and the key from descriptors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TovakctlRun.h"

namespace {

using ctl_testing::RunTovakctl;
using ctl_testing::SimFolder;
using ctl_testing::Start;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr char kAreaTableRead[] = "C0 C2 0000 0000 0100 00000000";
constexpr char kTimeStatusRead[] = "C0 BA 0000 0000 001C 00000000";

std::string WritePlan(const SimFolder& folder, const std::string& plan) {
    const std::string path = folder.Temp().Path().string() + "/plan.json";
    std::ofstream(path) << plan;
    return path;
}

// A blank drive set up with one password and a typed key: the commit's requests in order, the reconnect,
// the progress on standard error, Ctrl-C refused, the tool volume; the new password and nothing else unlocks it
// afterwards. No secret is in the arguments, the environment, the output or a file.
TEST(TovakctlSetup, SetsUpABlankDriveReconnectsItAndMakesItsToolVolume) {
    SimFolder folder;
    folder.Sim("create blank --serial NEW");
    const auto plan = WritePlan(folder,
                                R"({"areas": [{"size_mb": 64, "secure": true}, {"size_mb": 32}], "key": "typed",
                                    "erase_period": 86400, "idle_lock_period": 600, "show_remaining_time": true})");
    auto started = Start(folder.Arguments({"setup", plan, "--new-password-fd", "3", "--key-fd", "4"}), {3, 4});
    for (const std::string file : {"cmdline", "environ"}) {
        const auto contents = ctl_testing::ReadFile("/proc/" + std::to_string(started.pid) + "/" + file);
        EXPECT_THAT(contents, Not(HasSubstr("Pw4-new"))) << file;
    }
    started.Write(3, "Pw4-new\n");
    started.Write(4, "C0FFEE42\n");
    // Ctrl-C once the drive was asked to reconnect (the tenth request) is refused, and the setup goes on.
    ASSERT_TRUE(folder.WaitForLoggedRequests("NEW", 10));
    ::kill(started.pid, SIGINT);
    const auto outcome = started.Finish();
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.error;
    EXPECT_THAT(outcome.output, IsEmpty());
    EXPECT_THAT(outcome.error, HasSubstr("tovakctl: Setting up the drive. Please do not unplug it...\n"));
    EXPECT_THAT(outcome.error, HasSubstr("tovakctl: The drive is being set up: it cannot be stopped now"));
    EXPECT_THAT(outcome.error, testing::EndsWith("tovakctl: The drive has been set up. Press OK to finish.\n"));
    auto requests = folder.TakeRequests("NEW");
    std::erase(requests, std::string(kTimeStatusRead));
    EXPECT_THAT(requests,
                ElementsAre(kAreaTableRead,
                            "C0 C0 0001 0000 0024 00000000",  // the spin-up
                            "40 C4 0000 0000 003C 00000000",  // two areas and the tool area
                            "40 B0 0002 0000 0048 00000000",  // the key
                            "40 B1 0002 0000 0048 00000000",  // the password
                            "40 BC 5180 0001 0000 00000000",  // 86400 s
                            "40 BD 0258 0000 0000 00000000",  // 600 s
                            "40 B7 0001 0FFF 0001 00000000",  // show the remaining time
                            "40 C1 0001 0001 0000 00000000"));
    const auto stages = folder.DataStages("NEW");
    EXPECT_THAT(stages, testing::Contains(HasSubstr("C0FFEE42")));
    // The application's bundle, not tovakctl's folder, is on the tool volume.
    bool copied = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path() + "/volumes/NEW TOVAK TOOL")) {
        copied = copied || entry.path().string().ends_with("/bin/tovak");
    }
    EXPECT_TRUE(copied);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Temp().Path())) {
        if (entry.is_regular_file()) {
            EXPECT_THAT(ctl_testing::ReadFile(entry.path()), Not(HasSubstr("Pw4-new"))) << entry.path();
        }
    }
    EXPECT_EQ(RunTovakctl(folder.Arguments({"unlock"}), "wrong\n").exitStatus, 3);
    EXPECT_EQ(RunTovakctl(folder.Arguments({"unlock"}), "Pw4-new\n").exitStatus, 0);
}

// Every fault of the plan file is told in one line, with status 2, before anything reaches the drive.
TEST(TovakctlSetup, ABadPlanEndsWithStatusTwoInOneLineAndSendsNothing) {
    const std::pair<std::string, std::string> plans[] = {
        {"{\"areas\": [", "not JSON"},
        {R"({"areas": []})", "\"areas\" must be a list of one to three areas"},
        {R"({"areas": [{"size_mb": 1, "secure": true}, {"size_mb": 1, "secure": true}]})", "at most one area"},
        {R"({"areas": [{"size_mb": 0}]})", "\"size_mb\" must be a whole number"},
        {R"({"areas": [{"size_mb": 8, "secure": true}], "passwords": 2})", "two passwords need \"trials\""},
        {R"({"areas": [{"size_mb": 8, "secure": true}], "passwords": 2, "trials": 100})", "\"trials\" must be"},
        {R"({"areas": [{"size_mb": 8}], "erase_period": 60})", "\"erase_period\" needs a secure area"},
        {R"({"areas": [{"size_mb": 8}], "colour": "red"})", "unknown field \"colour\""},
        {R"({"areas": [{"size_mb": 8, "secure": true}], "key": "typed"})", "--key-fd"},
    };
    SimFolder folder;
    folder.Sim("create blank --serial NEW");
    for (const auto& [plan, words] : plans) {
        const auto outcome = RunTovakctl(folder.Arguments({"setup", WritePlan(folder, plan)}), "pw\n");
        EXPECT_EQ(outcome.exitStatus, 2) << plan;
        EXPECT_THAT(outcome.error, HasSubstr(words)) << plan;
        EXPECT_EQ(std::count(outcome.error.begin(), outcome.error.end(), '\n'), 1) << outcome.error;
    }
    EXPECT_THAT(folder.TakeRequests("NEW"), IsEmpty());
    // Areas larger than the drive, and a key that the drive would refuse, are known only from the drive.
    const auto tooLarge =
        RunTovakctl(folder.Arguments({"setup", WritePlan(folder, R"({"areas": [{"size_mb": 4000000000}]})")}));
    EXPECT_EQ(tooLarge.exitStatus, 2);
    EXPECT_THAT(tooLarge.error, HasSubstr("do not fit the drive"));
    auto keyed =
        Start(folder.Arguments({"setup",
                                WritePlan(folder, R"({"areas": [{"size_mb": 8, "secure": true}], "key": "typed"})"),
                                "--key-fd",
                                "3"}),
              {3});
    keyed.Write(0, "pw\n");
    keyed.Write(3, "ABC\n");
    const auto odd = keyed.Finish();
    EXPECT_EQ(odd.exitStatus, 2);
    EXPECT_EQ(std::count(odd.error.begin(), odd.error.end(), '\n'), 1) << odd.error;
    EXPECT_THAT(folder.TakeRequests("NEW"), ElementsAre(kAreaTableRead, kAreaTableRead));
}

TEST(TovakctlSetup, ADriveThatIsSetUpIsRefused) {
    SimFolder folder;
    folder.Sim("create one-password --password secret --serial ONE");
    const auto outcome =
        RunTovakctl(folder.Arguments({"setup", WritePlan(folder, R"({"areas": [{"size_mb": 8}]})")}), "pw\n");
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_THAT(outcome.error, HasSubstr("set up already"));
    EXPECT_THAT(folder.TakeRequests("ONE"), ElementsAre(kAreaTableRead));
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "BuildConstants.h"
#include "digest/PasswordBlock.h"
#include "platform/headless/VirtualClock.h"
#include "sim/Hex.h"
#include "sim/SimStore.h"
#include "sim/SimTool.h"
#include "support/DriveRecords.h"
#include "support/TempDir.h"

namespace {

using namespace sim_test;
using testing::HasSubstr;
using testing::Not;

// Runs the simulator's command-line tool in process, with string streams for its output and a
// virtual clock for its time. Each command gets the temporary folder as its first argument, and
// its exit code and text are checked. A separate store object on the same folder then reads what
// the tool left there, so the tests cover the files as well as the messages. Commands within one
// test share the folder, so a later one sees the drives an earlier one created.
class SimToolTest : public testing::Test {
protected:
    // The list is taken by value, so putting the folder in front leaves the caller's copy alone:
    // {"list"} becomes {folder, "list"}. Both streams are emptied first, so a check sees only the
    // latest command's text.
    int Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), Folder().string());
        out_.str("");
        err_.str("");
        return sim::RunSimTool(arguments, out_, err_, clock_);
    }
    std::filesystem::path Folder() const { return dir_ / "drives"; }
    // Loads from disk through the fixture's own store; a failed load is recorded and the test
    // carries on with whatever state it has.
    sim::DriveState Stored(const std::string& serial) {
        sim::DriveState state;
        std::string error;
        EXPECT_TRUE(store_.Load(serial, state, error)) << error;
        return state;
    }

    testing_support::TempDir dir_;
    // Folder() reads dir_, so dir_ must stay declared, and therefore built, before this member.
    sim::SimStore store_{Folder()};
    platform::VirtualClock clock_{kStart};
    std::ostringstream out_;
    std::ostringstream err_;
};

struct PresetCase {
    const char* name;
    // What follows "create" on the command line, starting with the preset's name.
    std::vector<std::string> arguments;
    // The security state expected both in the stored file and in the output of list.
    std::uint8_t state;
    const char* shown;  // a line of `show`
};

// Each case gets a fresh fixture and so an empty temporary folder, which is why all of them can
// expect SIM00000001.
class SimToolPresetTest : public SimToolTest, public testing::WithParamInterface<PresetCase> {};

TEST_P(SimToolPresetTest, CreatesAPluggedDriveInTheFolder) {
    std::vector<std::string> arguments = {"create"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    ASSERT_EQ(Run(arguments), sim::kToolSuccess) << err_.str();
    // No serial number is given, so the tool picks one and prints it alone on a line, ready for
    // use in a further command.
    EXPECT_EQ(out_.str(), "SIM00000001\n");
    EXPECT_TRUE(store_.IsPlugged("SIM00000001"));
    EXPECT_EQ(Stored("SIM00000001").securityState, GetParam().state);

    ASSERT_EQ(Run({"list"}), sim::kToolSuccess);
    EXPECT_THAT(out_.str(), testing::StartsWith("SIM00000001  plugged    state " + std::to_string(GetParam().state)));
    ASSERT_EQ(Run({"show", "SIM00000001"}), sim::kToolSuccess);
    EXPECT_THAT(out_.str(), HasSubstr(GetParam().shown));
    // The passwords typed in the cases must not come back in the output of show.
    EXPECT_THAT(out_.str(), Not(HasSubstr("pass-one")));
    EXPECT_THAT(out_.str(), Not(HasSubstr("pass-two")));
}

// The state number alone does not identify a preset: Blank and PartlySetUp both have 0, KeyLost
// and ClockInvalid both have 5. The line expected from show tells them apart. With --trials 7 the
// count starts full, hence "7 of 7".
INSTANTIATE_TEST_SUITE_P(
    Presets,
    SimToolPresetTest,
    testing::Values(PresetCase{"Blank", {"blank"}, 0, "1: undivided (factory)"},
                    PresetCase{"OnePassword", {"one-password", "--password", "pass-one"}, 3, "second password  none"},
                    PresetCase{
                        "TwoPasswords",
                        {"two-passwords", "--password", "pass-one", "--second-password", "pass-two", "--trials", "7"},
                        2,
                        "in use, 7 of 7 trials left"},
                    PresetCase{"Unlocked", {"unlocked", "--password", "pass-one"}, 4, "security state   4 (unlocked)"},
                    PresetCase{"KeyLost", {"key-lost", "--password", "pass-one"}, 5, "ran out"},
                    PresetCase{"ClockInvalid",
                               {"clock-invalid", "--password", "pass-one", "--second-password", "pass-two"},
                               5,
                               "clock            invalid"},
                    PresetCase{"PartlySetUp", {"partly-set-up"}, 0, "first password   none"}),
    CaseName());

TEST_F(SimToolTest, TypedPasswordsBecomePasswordBlocks) {
    ASSERT_EQ(Run({"create", "two-passwords", "--serial", "MINE", "--password", "abc", "--second-password", "de"}),
              sim::kToolSuccess);
    sim::PasswordBlock first{};
    sim::PasswordBlock second{};
    // The expected blocks are computed here from the same text. The two passwords differ, so
    // storing them in swapped places would fail the comparisons.
    ASSERT_TRUE(SetPasswordData("abc", first.data()));
    ASSERT_TRUE(SetPasswordData("de", second.data()));
    const auto state = Stored("MINE");
    EXPECT_EQ(state.passwords.first, first);
    EXPECT_EQ(state.passwords.second, second);
    EXPECT_EQ(state.passwords.trials, 5) << "the default number of trials";
    ASSERT_EQ(Run({"show", "MINE"}), sim::kToolSuccess);
    // show identifies a password by the hex form of its block.
    EXPECT_THAT(out_.str(), HasSubstr("digest " + sim::ToHex(first)));
}

TEST_F(SimToolTest, RefusesWhatItCannotCreate) {
    // This drive gives the duplicate case something to clash with, and is the only one that may be
    // left at the end.
    ASSERT_EQ(Run({"create", "blank", "--serial", "TAKEN"}), sim::kToolSuccess);
    // One character over the limit of 32; the empty password in the table covers the lower end.
    const std::string tooLong(33, 'x');
    // A command line that is wrong in itself gives kToolUsage; one that is well formed but clashes
    // with the folder's contents, such as TAKEN or NONE, gives kToolFailure. For --trials, 0 and
    // 100 lie just outside 1 to 99, and "3x" must be refused rather than read as 3.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"create"}, sim::kToolUsage, "needs a preset"},
        {{"create", "golden"}, sim::kToolUsage, "unknown preset golden"},
        {{"create", "blank", "--password", "p"}, sim::kToolUsage, "takes no passwords"},
        {{"create", "one-password"}, sim::kToolUsage, "needs --password"},
        {{"create", "one-password", "--password", "p", "--second-password", "q"}, sim::kToolUsage, "no second"},
        {{"create", "two-passwords", "--password", "p"}, sim::kToolUsage, "needs --second-password"},
        {{"create", "unlocked", "--password", "p", "--trials", "3"}, sim::kToolUsage, "--trials goes with"},
        {{"create", "two-passwords", "--password", "p", "--second-password", "q", "--trials", "0"},
         sim::kToolUsage,
         "1 to 99"},
        {{"create", "two-passwords", "--password", "p", "--second-password", "q", "--trials", "100"},
         sim::kToolUsage,
         "1 to 99"},
        {{"create", "two-passwords", "--password", "p", "--second-password", "q", "--trials", "3x"},
         sim::kToolUsage,
         "1 to 99"},
        {{"create", "one-password", "--password", tooLong}, sim::kToolUsage, "1 to 32 characters"},
        {{"create", "one-password", "--password", ""}, sim::kToolUsage, "1 to 32 characters"},
        {{"create", "blank", "--colour", "red"}, sim::kToolUsage, "unknown option --colour"},
        {{"create", "blank", "--serial"}, sim::kToolUsage, "--serial needs a value"},
        {{"create", "blank", "--serial", "../up"}, sim::kToolUsage, "serial number is"},
        {{"create", "blank", "--serial", "TAKEN"}, sim::kToolFailure, "exists already"},
        {{"fly"}, sim::kToolUsage, "unknown command fly"},
        {{"show"}, sim::kToolUsage, "needs one serial number"},
        {{"list", "extra"}, sim::kToolUsage, "takes no arguments"},
        {{"plug", "NONE"}, sim::kToolFailure, "no drive NONE"},
    };
    for (const auto& c : cases) {
        // Adds the failing command line to the message, since all cases share the two checks
        // below.
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(Run(c.arguments), c.exitCode);
        EXPECT_THAT(err_.str(), HasSubstr(c.message));
    }
    // A refused create must leave no drive behind, not even a partly written one that the store
    // would list.
    EXPECT_THAT(store_.Serials(), testing::ElementsAre("TAKEN"));
}

TEST_F(SimToolTest, PlugAndUnplugSetTheMarker) {
    ASSERT_EQ(Run({"create", "blank", "--serial", "A"}), sim::kToolSuccess);
    ASSERT_EQ(Run({"unplug", "A"}), sim::kToolSuccess);
    // store_ is not the object the tool worked with, so the change is seen through the folder
    // itself.
    EXPECT_FALSE(store_.IsPlugged("A"));
    ASSERT_EQ(Run({"list"}), sim::kToolSuccess);
    EXPECT_THAT(out_.str(), HasSubstr("A  unplugged"));
    ASSERT_EQ(Run({"plug", "A"}), sim::kToolSuccess);
    EXPECT_TRUE(store_.IsPlugged("A"));
}

TEST_F(SimToolTest, ShowBringsThePeriodsUpToTheClockWithoutSaving) {
    ASSERT_EQ(Run({"create", "unlocked", "--serial", "A", "--password", "p"}), sim::kToolSuccess);
    // 31 days of 86400 seconds, 2678400 in all, which is enough for the unlocked preset to fall
    // into full lock.
    clock_.Advance(31 * 86400);
    ASSERT_EQ(Run({"show", "A"}), sim::kToolSuccess);
    EXPECT_THAT(out_.str(), HasSubstr("security state   5 (full lock)"));
    // show applied the elapsed time to its own copy: it printed state 5, while the file still says
    // unlocked.
    EXPECT_EQ(Stored("A").securityState, tovak::kStateUnlocked);
}

TEST_F(SimToolTest, LogPrintsTheRequestsOneALine) {
    ASSERT_EQ(Run({"create", "blank", "--serial", "A"}), sim::kToolSuccess);
    // A drive without any requests is no error: the command succeeds and prints nothing.
    ASSERT_EQ(Run({"log", "A"}), sim::kToolSuccess);
    EXPECT_EQ(out_.str(), "");
    std::string error;
    ASSERT_TRUE(store_.AppendLog("A", {kStart, {0x40, 0xB4, 0, 0, 0}, {}, 0}, error));
    // Traced to the second line below: kStart + 1 prints as 1700000001, index 4095 as 0FFF, length
    // 1 as 0001 and the single data byte as 01. The entry before it has no data and prints a dash.
    ASSERT_TRUE(store_.AppendLog("A", {kStart + 1, {0xC0, 0xB6, 0, 4095, 1}, {1}, 0}, error));
    ASSERT_EQ(Run({"log", "A"}), sim::kToolSuccess);
    EXPECT_EQ(out_.str(),
              "1700000000 40 B4 0000 0000 0000 data=- status=00000000\n"
              "1700000001 C0 B6 0000 0FFF 0001 data=01 status=00000000\n");
}

TEST_F(SimToolTest, ExplainsItselfWithoutACommand) {
    // These calls bypass Run, so no folder is put in front and the streams are not emptied between
    // them.
    EXPECT_EQ(sim::RunSimTool({}, out_, err_, clock_), sim::kToolUsage);
    EXPECT_THAT(err_.str(), HasSubstr("usage: tovak-sim DIR COMMAND"));
    // Help that was asked for goes to the output stream with success, while the usage text for a
    // missing command goes to the error stream.
    EXPECT_EQ(sim::RunSimTool({"--help"}, out_, err_, clock_), sim::kToolSuccess);
    EXPECT_THAT(out_.str(), HasSubstr("create PRESET"));
    // The version is compared as a whole, so the help text has to be cleared first.
    out_.str("");
    EXPECT_EQ(sim::RunSimTool({"--version"}, out_, err_, clock_), sim::kToolSuccess);
    EXPECT_EQ(out_.str(), std::string("tovak-sim ") + build::kVersion + "\n");
    out_.str("");
    // A folder that does not exist yet is made, empty: a world without drives.
    EXPECT_EQ(Run({"list"}), sim::kToolSuccess);
    // Unlike attaching a store to the bus, which puts a blank SIM00000001 into a new folder, list
    // adds no drive.
    EXPECT_EQ(out_.str().find("SIM"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(Folder()));
}

}  // namespace

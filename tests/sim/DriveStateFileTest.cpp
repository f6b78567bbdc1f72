// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>

#include "sim/DriveStateFile.h"
#include "sim/Hex.h"
#include "support/DriveRecords.h"
#include "support/TempDir.h"

namespace {

using namespace sim_test;
using sim::DriveState;

// Checks the text form of a simulated drive's state: states are written and parsed back, texts
// that cannot be read or that break a rule are refused with a message, and files are saved and
// loaded in a temporary directory. The state built here has many fields filled at once and makes
// the same round trip as the presets. Several refusal tests take a text that parses and add one
// bad line, so that the refusal can be put down to that line.
DriveState WithEverything() {
    DriveState state = sim::MakeTwoPasswordDrive("FULL-1_x", kFirst, kSecond, 9, kStart);
    state.pendingAreas = sim::FactoryAreas();
    // The parser refuses a key given for automatic encryption and a typed key of zeros, so this
    // flag and the key bytes below have to be set together.
    state.encryption->autoKey = false;
    // The bytes set lie far apart, at 0 and 63 here and at 0 and 4095 in the hint, so a value that
    // is cut short or shifted on the way through the text no longer compares equal.
    state.encryption->keyBytes[0] = 0xAB;
    state.encryption->keyBytes[63] = 0xCD;
    // Has to stay within the number of trials allowed, or the parser refuses the state instead of
    // reading it back.
    state.passwords.trialsLeft = 4;
    state.time.clockValid = false;
    state.time.offsetSeconds = -3600;
    state.time.idleLockPeriod = 59940;
    state.hint[0] = 7;
    state.hint[4095] = 1;
    state.mediaNotReadyReads = 3;
    state.securityState = 6;
    return state;
}

struct RoundTripCase {
    const char* name;
    DriveState state;
};

class DriveStateRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

// The parse starts from a default state, so a field the text leaves out goes unnoticed while it
// holds its default. That is why one case fills in so many fields.
TEST_P(DriveStateRoundTripTest, ReadsBackWhatItWrote) {
    const DriveState& state = GetParam().state;
    DriveState parsed;
    std::string error;
    ASSERT_TRUE(sim::ParseDriveState(sim::FormatDriveState(state), parsed, error)) << error;
    EXPECT_EQ(parsed, state);
}

// Shared by the presets below and by the tests that save an unlocked drive.
const sim::PasswordSetup kTwo{kFirst, kSecond, 5};

INSTANTIATE_TEST_SUITE_P(Presets,
                         DriveStateRoundTripTest,
                         testing::Values(RoundTripCase{"Blank", sim::MakeBlankDrive("SIM00000001")},
                                         RoundTripCase{"OnePassword", sim::MakeOnePasswordDrive("A", kFirst, kStart)},
                                         RoundTripCase{"TwoPasswords",
                                                       sim::MakeTwoPasswordDrive("A", kFirst, kSecond, 5, kStart)},
                                         RoundTripCase{"Unlocked", sim::MakeUnlockedDrive("A", kTwo, kStart)},
                                         RoundTripCase{"KeyLost", sim::MakeKeyLostDrive("A", kTwo, kStart)},
                                         RoundTripCase{"ClockInvalid", sim::MakeClockInvalidDrive("A", kTwo, kStart)},
                                         RoundTripCase{"PartlySetUp", sim::MakePartlySetUpDrive("A", kStart)},
                                         RoundTripCase{"Everything", WithEverything()}),
                         CaseName());

TEST(DriveStateFileTest, NamesTheLineItCannotRead) {
    // This text parses by itself, so adding one line to it makes that line the cause of the
    // refusal.
    const std::string good = sim::FormatDriveState(sim::MakeBlankDrive("A"));
    const struct {
        const char* line;
    } cases[] = {{"colour = blue"},
                 {"trials = many"},
                 {"first-password = 1234"},
                 {"security-state = 8"},
                 {"hint 4090 = 00"},
                 {"area = 00"},
                 {"second-enabled = maybe"},
                 {"just some words"},
                 {"serial = has space"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        DriveState state;
        std::string error;
        EXPECT_FALSE(sim::ParseDriveState(good + c.line + "\n", state, error));
        // The message has to quote the line itself; these are short enough to be quoted whole.
        EXPECT_THAT(error, testing::HasSubstr(c.line));
    }
}

// A file whose lines each read well but that breaks a rule of the drive is refused, naming the line that
// breaks it: such a drive would overrun its records or crash the simulation.
TEST(DriveStateFileTest, RefusesAStateTheDriveCannotBeIn) {
    const std::string twelveAreas = [] {
        std::string areas;
        for (int i = 0; i < 12; ++i) {
            areas += "area = " + sim::ToHex(sim::FactoryAreas()[0]) + "\n";
        }
        return areas;
    }();
    const std::string oneArea = "area = " + sim::ToHex(sim::FactoryAreas()[0]) + "\n";
    const std::string secured =
        "serial = A\n" + oneArea + "encryption = auto\nfirst-password = " + sim::ToHex(kFirst) + "\n";
    // Each text is numbered from 1, and the expected line is the one at which the rule is broken,
    // not merely the last line read without error.
    const struct {
        const char* name;
        std::string text;
        std::size_t line;  // the line the error names
    } cases[] = {
        {"a thirteenth area", "serial = A\n" + twelveAreas + oneArea, 14},
        {"a thirteenth pending area",
         "serial = A\n" + oneArea + "pending-layout = yes\n" +
             [&] {
                 std::string pending;
                 for (int i = 0; i < 13; ++i) {
                     pending += "pending-" + oneArea;
                 }
                 return pending;
             }(),
         16},
        {"a hint offset that wraps",
         "serial = A\n" + oneArea + "hint 18446744073709551584 = " + std::string(64, '1') + "\n",
         3},
        {"a locked drive without encryption",
         "serial = A\n" + oneArea + "first-password = " + sim::ToHex(kFirst) + "\nsecurity-state = 3\n",
         4},
        {"a full lock without encryption", "serial = A\n" + oneArea + "security-state = 5\n", 3},
        {"a locked drive without its password",
         "serial = A\n" + oneArea + "encryption = auto\nsecurity-state = 3\n",
         4},
        {"a second password in use without it", secured + "second-enabled = yes\n", 5},
        {"more trials left than allowed", secured + "trials = 3\ntrials-left = 4\n", 6},
        {"a typed key of zeros", secured + "encryption = typed\n", 5},
        {"a key the drive made, given", secured + "key = " + std::string(126, '0') + "01\n", 5},
        {"a pending layout without areas", "serial = A\n" + oneArea + "pending-layout = yes\n", 3},
        {"no room for the tool area", "serial = A\n" + oneArea + "total-sectors = 40960\n", 3},
        {"a clock offset beyond the drive's years",
         "serial = A\n" + oneArea + "clock-offset = 9223372036854775807\n",
         3},
        {"a moment beyond the drive's years", "serial = A\n" + oneArea + "last-activity = -9223372036854775808\n", 3},
        {"no serial number", oneArea, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled in beforehand so that a refused text can be seen to leave the caller's state
        // untouched.
        DriveState state = sim::MakeBlankDrive("KEPT");
        std::string error;
        EXPECT_FALSE(sim::ParseDriveState(c.text, state, error));
        EXPECT_THAT(error, testing::StartsWith("line " + std::to_string(c.line) + " "));
        EXPECT_EQ(state.serial, "KEPT") << "the state is left as it was";
    }
}

TEST(DriveStateFileTest, AFileThatBreaksARuleIsNotLoaded) {
    testing_support::TempDir dir;
    const auto file = dir / "A.drive";
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before the load. The added line locks a blank drive, which has no encryption to be
    // locked with.
    std::ofstream(file) << sim::FormatDriveState(sim::MakeBlankDrive("A")) << "security-state = 3\n";
    DriveState state;
    std::string error;
    EXPECT_FALSE(sim::LoadDriveState(file, state, error));
    // Loading puts the file's name in front of the parser's message, so the user learns both the
    // file and the line.
    EXPECT_THAT(error, testing::HasSubstr("A.drive: line "));
}

TEST(DriveStateFileTest, TheFileIsTheUsersAlone) {
    testing_support::TempDir dir;
    const auto file = dir / "A.drive";
    std::ofstream(file) << "# made world-readable by someone else\n";
    // The file starts out open to everyone, so a save that kept the mode of the file it replaces
    // would fail the check below.
    std::filesystem::permissions(file, std::filesystem::perms::all);
    std::string error;
    ASSERT_TRUE(sim::SaveDriveState(file, sim::MakeUnlockedDrive("A", kTwo, kStart), error)) << error;
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(DriveStateFileTest, NeedsASerialNumberAndAnAreaTable) {
    DriveState state;
    std::string error;
    // A comment is a readable line, so the refusal here comes from what the text lacks.
    EXPECT_FALSE(sim::ParseDriveState("# nothing\n", state, error));
    EXPECT_FALSE(error.empty());
}

TEST(DriveStateFileTest, SavesThroughATemporaryFileAndReplaces) {
    testing_support::TempDir dir;
    const auto file = dir / "A.drive";
    std::string error;
    ASSERT_TRUE(sim::SaveDriveState(file, sim::MakeBlankDrive("A"), error)) << error;
    // Differs from the blank drive saved first, so the load below shows whether the second save
    // really replaced the contents.
    const DriveState unlocked = sim::MakeUnlockedDrive("A", kTwo, kStart);
    ASSERT_TRUE(sim::SaveDriveState(file, unlocked, error)) << error;

    DriveState loaded;
    ASSERT_TRUE(sim::LoadDriveState(file, loaded, error)) << error;
    EXPECT_EQ(loaded, unlocked);
    // Counts the directory's entries: the one expected is the drive file itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file is left";
}

TEST(DriveStateFileTest, ReportsAFileItCannotRead) {
    testing_support::TempDir dir;
    DriveState state;
    std::string error;
    EXPECT_FALSE(sim::LoadDriveState(dir / "missing.drive", state, error));
    EXPECT_THAT(error, testing::HasSubstr("missing.drive"));
    // Saving does not create missing parent directories; it fails.
    EXPECT_FALSE(sim::SaveDriveState(dir / "no" / "such" / "A.drive", state, error));
}

// A line that is not understood is quoted short and printable: the file may be anything, a key file or one
// full of control characters.
TEST(DriveStateFileTest, QuotesAtMostAShortPrintablePartOfALine) {
    const std::string good = sim::FormatDriveState(sim::MakeBlankDrive("A"));
    // An escape sequence that clears a terminal, 200 letters and a bell: 205 characters, of which
    // the message may show a part but no control character.
    const std::string line = "\x1b[2J" + std::string(200, 'k') + "\x07";
    DriveState state;
    std::string error;
    EXPECT_FALSE(sim::ParseDriveState(good + line + "\n", state, error));
    EXPECT_LT(error.size(), 100u) << error;
    EXPECT_THAT(error, testing::HasSubstr("kkkk"));
    // Accepts 0x20 to 0x7E. Bytes from 0x80 up fail as well, whether char is signed or not.
    EXPECT_TRUE(std::all_of(error.begin(), error.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) << error;
}

}  // namespace

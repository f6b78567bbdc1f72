#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "sim/DriveStateFile.h"
#include "support/TempDir.h"
#include "tests/sim/DriveTestSupport.h"

namespace {

using namespace sim_test;
using sim::DriveState;

DriveState WithEverything() {
    DriveState state = sim::MakeTwoPasswordDrive("FULL-1_x", kFirst, kSecond, 9, kStart);
    state.pendingAreas = sim::FactoryAreas();
    state.encryption->autoKey = false;
    state.encryption->keyBytes[0] = 0xAB;
    state.encryption->keyBytes[63] = 0xCD;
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

TEST_P(DriveStateRoundTripTest, ReadsBackWhatItWrote) {
    const DriveState& state = GetParam().state;
    DriveState parsed;
    std::string error;
    ASSERT_TRUE(sim::ParseDriveState(sim::FormatDriveState(state), parsed, error)) << error;
    EXPECT_EQ(parsed, state);
}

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
                                         RoundTripCase{"Everything", WithEverything()}),
                         CaseName());

TEST(DriveStateFileTest, NamesTheLineItCannotRead) {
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
        EXPECT_THAT(error, testing::HasSubstr(c.line));
    }
}

TEST(DriveStateFileTest, NeedsASerialNumberAndAnAreaTable) {
    DriveState state;
    std::string error;
    EXPECT_FALSE(sim::ParseDriveState("# nothing\n", state, error));
    EXPECT_FALSE(error.empty());
}

TEST(DriveStateFileTest, SavesThroughATemporaryFileAndReplaces) {
    testing_support::TempDir dir;
    const auto file = dir / "A.drive";
    std::string error;
    ASSERT_TRUE(sim::SaveDriveState(file, sim::MakeBlankDrive("A"), error)) << error;
    const DriveState unlocked = sim::MakeUnlockedDrive("A", kTwo, kStart);
    ASSERT_TRUE(sim::SaveDriveState(file, unlocked, error)) << error;

    DriveState loaded;
    ASSERT_TRUE(sim::LoadDriveState(file, loaded, error)) << error;
    EXPECT_EQ(loaded, unlocked);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file is left";
}

TEST(DriveStateFileTest, ReportsAFileItCannotRead) {
    testing_support::TempDir dir;
    DriveState state;
    std::string error;
    EXPECT_FALSE(sim::LoadDriveState(dir / "missing.drive", state, error));
    EXPECT_THAT(error, testing::HasSubstr("missing.drive"));
    EXPECT_FALSE(sim::SaveDriveState(dir / "no" / "such" / "A.drive", state, error));
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/headless/VirtualClock.h"
#include "sim/SimDrive.h"
#include "support/DriveRecords.h"

// The simulated drive is as strict as the drive, so that a request the drive would refuse, or a record field
// the application must not rely on, fails a test.
namespace {

using namespace sim_test;
using sim::DriveState;

// Checks how the simulated drive refuses requests and what its records contain. A test describes a
// drive as a DriveState, hands it to Use and then sends requests to the drive returned. A refused
// request answers with a stall, and the reason is in the sense data of a status record read
// afterwards, which LastSense fetches. Use has to come first, as there is no drive before it. Some
// tests also look into the drive's state, to see that a refusal changed nothing or that a key is
// gone.
class StrictDriveTest : public testing::Test {
protected:
    // Replaces the drive of an earlier call and destroys it, so a reference from that call must
    // not be used any more. The state is taken by value, so one DriveState can serve for two
    // drives that start out alike.
    sim::SimDrive& Use(DriveState state) {
        drive_ = std::make_unique<sim::SimDrive>(std::move(state), clock_);
        return *drive_;
    }
    sim::Sense LastSense() { return SenseOf(ReadStatus(*drive_)); }

    platform::VirtualClock clock_{kStart};
    std::unique_ptr<sim::SimDrive> drive_;
};

TEST_F(StrictDriveTest, WhileItsMediaSpinsUpOnlyTheStatusRecordsAnswer) {
    DriveState state = sim::MakeUnlockedDrive("S1", {kFirst, std::nullopt, 0}, kStart);
    // Counts the reads of the second disk's status that still find it not ready. With 1, the first
    // ReadStatus(drive, 1) below reports not ready and the second reports 0xFF. The status reads
    // made by LastSense do not use it up, so all five requests in the loop are refused.
    state.mediaNotReadyReads = 1;
    auto& drive = Use(state);
    std::uint8_t hint = 0;
    tovak::AreaInfosRecord areas;
    const struct {
        const char* name;
        std::function<RequestStatus()> request;
    } refused[] = {
        {"area table", [&] { return XDEV07_GetAreaInfos(&drive, areas.bytes.data(), areas.kLength); }},
        {"hint read", [&] { return XDEV07_TOVAK_ReadHintData(&drive, 4095, &hint, 1, 0); }},
        {"hint write", [&] { return XDEV07_TOVAK_WriteHintData(&drive, 4095, &hint, 1, 1); }},
        {"logout", [&] { return XDEV07_Logout(&drive, 0); }},
        {"idle-lock period", [&] { return XDEV07_TOVAK_SetIdleLockPeriod(&drive, 0); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.request(), platform::kStatusStall);
        EXPECT_EQ(LastSense(), sim::kSenseBecomingReady);
    }
    // The refused logout had no effect. The same request succeeds at the end of the test, once the
    // medium is ready.
    EXPECT_EQ(drive.State().securityState, tovak::kStateUnlocked);
    ReadTimeStatus(drive);

    EXPECT_FALSE(ReadStatus(drive, 1).MediaReady());
    EXPECT_EQ(ReadStatus(drive, 1).MediaState(), 0xFF);
    EXPECT_EQ(XDEV07_Logout(&drive, 0), platform::kStatusSuccess);
}

TEST_F(StrictDriveTest, ADriveThatNeverGetsReadyRefusesEveryCommand) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, std::nullopt, 0}, kStart));
    // The state sets no count of not-ready reads here; this switch alone makes the drive refuse.
    drive.SetNeverReady(true);
    EXPECT_EQ(XDEV07_Logout(&drive, 0), platform::kStatusStall);
    EXPECT_EQ(LastSense(), sim::kSenseBecomingReady);
}

// In the test mode every byte and bit that the application must ignore is set; the named fields read as
// before through the records' accessors.
TEST_F(StrictDriveTest, FillsTheIgnoredBytesAndBitsOfEveryRecordItReturns) {
    DriveState state = sim::MakeUnlockedDrive("S1", {kFirst, kSecond, 3}, kStart);
    state.hint[tovak::kHintFlagsOffset] = 0x01;
    auto& plain = Use(state);
    // The three records are read now because the next call of Use destroys this drive. They are
    // what the filled records are compared with.
    const auto plainStatus = ReadStatus(plain);
    const auto plainTime = ReadTimeStatus(plain);
    const auto plainAreas = ReadAreas(plain);

    auto& drive = Use(state);
    drive.SetIgnoredBitsFilled(true);
    const auto status = ReadStatus(drive);
    for (const int offset : {0, 6, 8, 12, 16, 32, 34, 35}) {
        EXPECT_NE(status.bytes[static_cast<std::size_t>(offset)], 0) << "status byte " << offset;
    }
    // The mask 0x38 covers bits 3 to 5, which must all read as set; the named fields are compared
    // separately with the plain record.
    EXPECT_EQ(status.SecurityFlags() & 0x38, 0x38);
    EXPECT_EQ(status.SecurityState(), plainStatus.SecurityState());
    EXPECT_EQ(status.SecondPasswordEnabled(), plainStatus.SecondPasswordEnabled());
    EXPECT_EQ(status.AutoEncryptionKey(), plainStatus.AutoEncryptionKey());
    EXPECT_EQ(status.MediaState(), plainStatus.MediaState());
    EXPECT_EQ(SenseOf(status), SenseOf(plainStatus));

    const auto time = ReadTimeStatus(drive);
    EXPECT_EQ(time.TimeFlags() & 0x3F, 0x3F);
    EXPECT_NE(time.bytes[1], 0);
    EXPECT_NE(time.bytes[9], 0);
    EXPECT_NE(time.bytes[17], 0);
    EXPECT_EQ(time.ClockInvalid(), plainTime.ClockInvalid());
    EXPECT_EQ(time.EraseExpired(), plainTime.EraseExpired());
    EXPECT_EQ(time.ErasePeriod(), plainTime.ErasePeriod());

    const auto areas = ReadAreas(drive);
    EXPECT_NE(areas.bytes[2], 0);
    EXPECT_EQ(areas.DataLength(), plainAreas.DataLength());
    EXPECT_EQ(areas.AreaCount(), plainAreas.AreaCount());
    for (std::size_t i = 0; i < areas.EntryCount(); ++i) {
        SCOPED_TRACE(i);
        const auto entry = areas.Entry(i);
        EXPECT_EQ(entry.AreaFlags() & 0x3E, 0x3E);
        // Entries of 20 bytes follow a header of 12, so this is the third byte of entry i: byte 14
        // for the first entry and byte 34 for the second.
        EXPECT_NE(areas.bytes[12 + 20 * i + 2], 0);
        EXPECT_EQ(entry.AreaType(), plainAreas.Entry(i).AreaType());
        // The mask 0xC1 is the complement of 0x3E. The filled bits are cut away, and what is left
        // must equal the plain drive's flags.
        EXPECT_EQ(entry.AreaFlags() & 0xC1, plainAreas.Entry(i).AreaFlags());
        EXPECT_EQ(entry.StartSector(), plainAreas.Entry(i).StartSector());
        EXPECT_EQ(entry.SectorCount(), plainAreas.Entry(i).SectorCount());
    }

    std::uint8_t hint = 0;
    ASSERT_EQ(XDEV07_TOVAK_ReadHintData(&drive, tovak::kHintFlagsOffset, &hint, 1, 0), 0);
    // The stored byte is 0x01 and the filling sets the other seven bits, which gives 0xFF. It is
    // applied to the answer only, as the next check shows.
    EXPECT_EQ(hint, 0xFF);
    EXPECT_EQ(drive.State().hint[tovak::kHintFlagsOffset], 0x01) << "what is stored stays as written";
}

TEST_F(StrictDriveTest, RefusesATypedKeyOfZeros) {
    auto& drive = Use(sim::MakeBlankDrive("S1"));
    const auto entries = FirstSetupEntries(true);
    ASSERT_EQ(XDEV07_SetAreaInfos(&drive, entries.data(), static_cast<std::uint32_t>(entries.size()), 0), 0);
    auto typed = AutoKeyBlock();
    // Clearing this byte turns the block from an automatic key into a typed one, as autoKey shows
    // at the end.
    typed.bytes[5] = 0;
    EXPECT_EQ(XDEV07_SetEncryptionInfo(&drive, typed.bytes.data(), typed.kLength, 1, 0), platform::kStatusStall);
    EXPECT_EQ(LastSense(), sim::kSenseInvalidParameter);
    EXPECT_FALSE(drive.State().encryption);

    // One byte of the key other than zero, here the one at index 63, is enough for the same
    // request to be accepted.
    typed.bytes[tovak::EncryptionBlock::kKeyOffset + 63] = 0x01;
    EXPECT_EQ(XDEV07_SetEncryptionInfo(&drive, typed.bytes.data(), typed.kLength, 1, 0), platform::kStatusSuccess);
    ASSERT_TRUE(drive.State().encryption);
    EXPECT_FALSE(drive.State().encryption->autoKey);
}

// The second behaviour of the last trial: the drive answers as for any wrong password, but it is already in
// the full-lock state with its key gone.
TEST_F(StrictDriveTest, TheLastTrialCanBeAnsweredAsAWrongPasswordOfALostDrive) {
    auto& drive = Use(sim::MakeTwoPasswordDrive("S1", kFirst, kSecond, 1, kStart));
    drive.SetLastTrialAnswer(sim::LastTrialAnswer::kAuthenticationFailed);
    // The first password passes the first stage, so that the wrong one below meets the final stage
    // with the single trial that is left.
    ASSERT_EQ(Authenticate(drive, true, kFirst), 0);
    EXPECT_EQ(Authenticate(drive, false, kWrong), platform::kStatusStall);
    // Sense and security state are taken from the same record, so both describe the drive right
    // after the failed trial.
    const auto status = ReadStatus(drive);
    EXPECT_EQ(SenseOf(status), sim::kSenseAuthenticationFailed);
    EXPECT_EQ(status.SecurityState(), tovak::kStateFullLock);
    EXPECT_TRUE(drive.State().encryption->keyErased);
}

// A drive whose state lacks its encryption information (set by a test) loses no more than its trial.
TEST_F(StrictDriveTest, TheLastTrialOfADriveWithoutEncryptionInformationDoesNotCrash) {
    auto& drive = Use(sim::MakeTwoPasswordDrive("S1", kFirst, kSecond, 1, kStart));
    drive.MutableState().encryption.reset();
    // Puts the drive straight into the final stage, without a first password being sent, so the
    // next wrong password uses the last trial.
    drive.MutableState().securityState = tovak::kStateLockedFinalStage;
    EXPECT_EQ(Authenticate(drive, false, kWrong), platform::kStatusStall);
    EXPECT_EQ(ReadStatus(drive).SecurityState(), tovak::kStateFullLock);
}

}  // namespace

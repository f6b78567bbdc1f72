// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/headless/VirtualClock.h"
#include "sim/SimDrive.h"
#include "support/DriveRecords.h"

namespace {

using namespace sim_test;
using sim::DriveState;
using sim::Sense;

// Drives a simulated USB drive through the same request functions a client would call and checks
// its answers, sense data and stored state. A test puts one drive in a chosen state through the
// fixture, sends requests to it and reads status records back. Time moves when a test advances the
// fixture's virtual clock, so periods of days run out at once and to the exact second. Refusals
// mostly go through one helper that compares the state before and after. Table-driven suites cover
// first setup, authentication and malformed requests, and the last tests cover fault injection,
// the request log, observers and power loss.
constexpr std::uint8_t kSecureFlag = 0x40;
constexpr std::uint8_t kAutoKeyFlag = 0x80;

// Holds the one drive under test and the clock it runs on. The status helpers send real requests
// to the drive, so they show up in its request count and log, which matters in tests that number
// requests or check the log's size.
class SimDriveTest : public testing::Test {
protected:
    // Replaces the fixture's drive and destroys the one before, so a reference from an earlier
    // call must not be used afterwards. The state is taken by value: a caller that passes a named
    // state keeps its own unchanged copy to compare with.
    sim::SimDrive& Use(DriveState state) {
        drive_ = std::make_unique<sim::SimDrive>(std::move(state), clock_);
        return *drive_;
    }
    sim::SimDrive& Drive() { return *drive_; }
    std::uint8_t SecurityState() { return ReadStatus(*drive_).SecurityState(); }
    Sense LastSense() { return SenseOf(ReadStatus(*drive_)); }
    // The request is refused with this sense data and the drive's state stays as it was.
    void ExpectRefused(RequestStatus status, Sense sense, const DriveState& before) {
        // A refusal is a stalled request; the reason has to be fetched by a further status read,
        // which the next line does. That read leaves the sense in place, so a test can read it
        // again.
        EXPECT_EQ(status, platform::kStatusStall);
        EXPECT_EQ(LastSense(), sense);
        EXPECT_EQ(drive_->State().securityState, before.securityState);
        // The password information includes the trials left, so this also proves that the refused
        // request used up no trial. Requests that may cost a trial can't go through this helper.
        EXPECT_EQ(drive_->State().passwords, before.passwords);
        EXPECT_EQ(drive_->State().encryption, before.encryption);
        EXPECT_EQ(drive_->State().areas, before.areas);
        EXPECT_EQ(drive_->State().pendingAreas, before.pendingAreas);
    }
    // Asks the drive to leave the bus and powers it on again, which is the point where a pending
    // layout and new passwords take effect. A failed assertion here ends this helper but not the
    // test that called it.
    void Reconnect() {
        ASSERT_EQ(XDEV07_Reconnect(drive_.get(), 1, 1), platform::kStatusSuccess);
        EXPECT_FALSE(drive_->OnBus());
        drive_->PowerOn();
    }

    // Must stay declared before the drive: members are destroyed in reverse order, so the clock
    // outlives the drive that reads it. Replacing the drive doesn't reset the clock, so a second
    // drive in one test starts at whatever time the clock has reached.
    platform::VirtualClock clock_{kStart};
    std::unique_ptr<sim::SimDrive> drive_;
};

// A first setup

struct SetupCase {
    const char* name;
    bool secure;
    bool twoPasswords;
    // The state is given as a number: 3 is the lock that awaits the final password, 2 the lock
    // that awaits the first of two, and 0 is not locked.
    std::uint8_t stateAfterReconnect;
    std::uint8_t flagsAfterReconnect;
};

class FirstSetupTest : public SimDriveTest, public testing::WithParamInterface<SetupCase> {};

// Runs a complete first setup in the order the drive demands: layout, then key, then passwords.
// The plan without a secure area skips key and passwords and so comes back unlocked with no flags
// set.
TEST_P(FirstSetupTest, TakesEffectAtReconnectAndLocks) {
    const auto& param = GetParam();
    auto& drive = Use(sim::MakeBlankDrive("S1"));
    const auto entries = FirstSetupEntries(param.secure);
    ASSERT_EQ(XDEV07_SetAreaInfos(&drive, entries.data(), static_cast<std::uint32_t>(entries.size()), 0), 0);
    if (param.secure) {
        const auto key = AutoKeyBlock();
        ASSERT_EQ(XDEV07_SetEncryptionInfo(&drive, key.bytes.data(), key.kLength, 1, 0), 0);
        if (param.twoPasswords) {
            // With two passwords the second one goes first, together with its number of trials (5
            // here). The 0x0B form then brings the first password and repeats the second, with the
            // trials field at 0.
            ASSERT_EQ(SendFirstSetupForm(drive, PasswordForm(0x02, 5, {kSecond})), 0);
            ASSERT_EQ(SendFirstSetupForm(drive, PasswordForm(0x0B, 0, {kFirst, kSecond})), 0);
        } else {
            ASSERT_EQ(SendFirstSetupForm(drive, PasswordForm(0x02, 0, {kFirst})), 0);
        }
    }
    ASSERT_EQ(XDEV07_TOVAK_SetErasePeriod(&drive, 3 * 86400), 0);
    ASSERT_EQ(XDEV07_TOVAK_SetIdleLockPeriod(&drive, 1800), 0);
    const std::uint8_t hint = 1;
    ASSERT_EQ(XDEV07_TOVAK_WriteHintData(&drive, tovak::kHintFlagsOffset, &hint, 1, 1), 0);

    // Passwords are set by now, yet the drive still reports that it isn't locked. Like the layout,
    // the lock waits for the reconnect, which is what allows the periods and the hint to be
    // written at this point.
    EXPECT_EQ(SecurityState(), tovak::kStateNotLocked);
    EXPECT_TRUE(ReadAreas(drive).Entry(0).IsUndivided()) << "the layout waits for the reconnect";

    Reconnect();

    auto areas = ReadAreas(drive);
    // Three areas make 70 bytes, while the undivided drive in the clear-all test reports 30. Both
    // fit 10 fixed bytes plus 20 for each entry: 10 + 3 * 20 and 10 + 1 * 20.
    EXPECT_EQ(areas.DataLength(), 70);
    EXPECT_EQ(areas.AreaCount(), 3);
    EXPECT_EQ(areas.TotalSectors(), sim::kDefaultTotalSectors);
    EXPECT_TRUE(std::equal(entries.begin(), entries.end(), areas.Entries()));
    const auto status = ReadStatus(drive);
    EXPECT_EQ(status.SecurityState(), param.stateAfterReconnect);
    // The mask keeps the upper five bits, so whatever the drive reports in the lower three doesn't
    // affect the comparison. For two passwords the kept bits must be 0x80 | 0x40 = 0xC0.
    EXPECT_EQ(status.SecurityFlags() & 0xF8, param.flagsAfterReconnect);
    const auto time = ReadTimeStatus(drive);
    EXPECT_EQ(time.ErasePeriod(), 3u * 86400);
    EXPECT_EQ(time.IdleLockPeriod(), 1800);
    std::uint8_t readBack = 0;
    ASSERT_EQ(XDEV07_TOVAK_ReadHintData(&drive, tovak::kHintFlagsOffset, &readBack, 1, 0), 0);
    EXPECT_EQ(readBack, 1);
}

INSTANTIATE_TEST_SUITE_P(Plans,
                         FirstSetupTest,
                         testing::Values(SetupCase{"OnePassword", true, false, 3, kAutoKeyFlag},
                                         SetupCase{"TwoPasswords", true, true, 2, kAutoKeyFlag | kSecureFlag},
                                         SetupCase{"NoSecureArea", false, false, 0, 0}),
                         CaseName());

// Walks up the setup one step at a time and tries the later steps too early at each point. The
// expected state has to be captured again after each accepted step, because that step changes the
// pending layout, the key or the passwords.
TEST_F(SimDriveTest, FirstSetupStepsOutOfOrderAreRefused) {
    auto& drive = Use(sim::MakeBlankDrive("S1"));
    const auto key = AutoKeyBlock();
    // Declared with plain auto, this is a copy and not a reference, so it keeps the old values
    // while the drive goes on changing.
    const auto before = drive.State();
    ExpectRefused(
        XDEV07_SetEncryptionInfo(&drive, key.bytes.data(), key.kLength, 1, 0), sim::kSenseSequenceError, before);
    ExpectRefused(SendFirstSetupForm(drive, PasswordForm(0x02, 0, {kFirst})), sim::kSenseSequenceError, before);

    const auto entries = FirstSetupEntries(true);
    ASSERT_EQ(XDEV07_SetAreaInfos(&drive, entries.data(), static_cast<std::uint32_t>(entries.size()), 0), 0);
    ASSERT_EQ(XDEV07_SetEncryptionInfo(&drive, key.bytes.data(), key.kLength, 1, 0), 0);
    const auto withKey = drive.State();
    ExpectRefused(
        SendFirstSetupForm(drive, PasswordForm(0x0B, 0, {kFirst, kSecond})), sim::kSenseSequenceError, withKey);
    ASSERT_EQ(SendFirstSetupForm(drive, PasswordForm(0x02, 4, {kSecond})), 0);
    // Step 2 must carry the second password that step 1 set.
    const auto afterStep1 = drive.State();
    ExpectRefused(
        SendFirstSetupForm(drive, PasswordForm(0x0B, 0, {kFirst, kWrong})), sim::kSenseInvalidParameter, afterStep1);
}

// The same three requests are sequence errors on a blank drive when they come too early. On an
// unlocked drive they give a security error instead, which tells a caller that the state is wrong
// and not just the order.
TEST_F(SimDriveTest, SetupRequestsAreTakenOnlyInStateZero) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, std::nullopt, 0}, kStart));
    const auto before = drive.State();
    const auto entries = FirstSetupEntries(true);
    const auto key = AutoKeyBlock();
    ExpectRefused(XDEV07_SetAreaInfos(&drive, entries.data(), static_cast<std::uint32_t>(entries.size()), 0),
                  sim::kSenseSecurityError,
                  before);
    ExpectRefused(
        XDEV07_SetEncryptionInfo(&drive, key.bytes.data(), key.kLength, 1, 0), sim::kSenseSecurityError, before);
    ExpectRefused(SendFirstSetupForm(drive, PasswordForm(0x02, 0, {kFirst})), sim::kSenseSecurityError, before);
}

// Each case is the layout of a first setup (one owner area and the tool area behind it) with one fault.
TEST_F(SimDriveTest, LayoutsThatAreNotAFirstSetupsAreRefused) {
    auto& drive = Use(sim::MakeBlankDrive("S1"));
    // Made up of 0x40, the commit flag, and 0x01, which a case below sends alone as an uncommitted
    // entry. A secure area adds 0x80, giving 0xC1. These are flags of an area entry and have
    // nothing to do with the security flags at the top, although the values overlap.
    const std::uint8_t committed = 0x41;
    // The start is passed in because the tool area has to begin where the owner areas end. An
    // owner area at sector 8 with 2048 sectors, for example, puts it at 8 + 2048 = 2056.
    const auto tool = [&](std::uint64_t start) {
        return sim::MakeAreaEntry(0x00, committed, start, sim::kToolAreaSectors);
    };
    // The first argument fills byte 0 of the type and the second the flags, so the factory has no
    // way to set bytes 2 and 3; the entry is patched after it is built.
    const auto withStrayBytes = [&] {
        auto entry = sim::MakeAreaEntry(0x00, committed, 0, 2048);
        entry[3] = 0x01;
        return entry;
    };
    // The sector numbers are kept consistent in the cases about something else, so that the named
    // fault is what gets refused. Four owner areas start at 0, 2048, 4096 and 6144 with the tool
    // area at 8192, which leaves their count as the fault. When adding a case, move the tool area
    // along with the sizes.
    const struct {
        const char* name;
        std::vector<sim::AreaEntryBytes> entries;
    } cases[] = {
        {"not starting at sector 0", {sim::MakeAreaEntry(0x00, committed, 8, 2048), tool(2056)}},
        {"without the commit flag", {sim::MakeAreaEntry(0x00, 0x01, 0, 2048), tool(2048)}},
        {"with a stray flag bit", {sim::MakeAreaEntry(0x00, committed | 0x02, 0, 2048), tool(2048)}},
        {"with a flag bit the drive ignores", {sim::MakeAreaEntry(0x00, committed | 0x20, 0, 2048), tool(2048)}},
        {"with bytes 2-3 set", {withStrayBytes(), tool(2048)}},
        {"secure type without the secure flag", {sim::MakeAreaEntry(0x40, committed, 0, 2048), tool(2048)}},
        {"unknown type", {sim::MakeAreaEntry(0x20, committed, 0, 2048), tool(2048)}},
        {"empty", {sim::MakeAreaEntry(0x00, committed, 0, 0), tool(0)}},
        {"beyond the drive",
         {sim::MakeAreaEntry(0x00, committed, 0, sim::kDefaultTotalSectors), tool(sim::kDefaultTotalSectors)}},
        {"without the tool area", {sim::MakeAreaEntry(0x00, committed, 0, 2048)}},
        {"with the tool area first", {tool(0), sim::MakeAreaEntry(0x00, committed, sim::kToolAreaSectors, 2048)}},
        {"with a tool area of another size",
         {sim::MakeAreaEntry(0x00, committed, 0, 2048), sim::MakeAreaEntry(0x00, committed, 2048, 2048)}},
        {"with a secure tool area",
         {sim::MakeAreaEntry(0x00, committed, 0, 2048), sim::MakeAreaEntry(0x40, 0xC1, 2048, sim::kToolAreaSectors)}},
        {"with four owner areas",
         {sim::MakeAreaEntry(0x00, committed, 0, 2048),
          sim::MakeAreaEntry(0x00, committed, 2048, 2048),
          sim::MakeAreaEntry(0x00, committed, 4096, 2048),
          sim::MakeAreaEntry(0x00, committed, 6144, 2048),
          tool(8192)}},
        {"with two secure areas",
         {sim::MakeAreaEntry(0x40, 0xC1, 0, 2048), sim::MakeAreaEntry(0x40, 0xC1, 2048, 2048), tool(4096)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The request takes the entries as one run of bytes, so they are joined without padding.
        // The byte count is what tells the drive how many entries there are.
        std::vector<std::uint8_t> bytes;
        for (const auto& entry : c.entries) {
            bytes.insert(bytes.end(), entry.begin(), entry.end());
        }
        ExpectRefused(XDEV07_SetAreaInfos(&drive, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0),
                      sim::kSenseInvalidParameter,
                      drive.State());
    }
    // A proper layout is accepted by the same drive at the end. This shows that the refusals above
    // came from the layouts, and that none of them left anything behind that blocks a later setup.
    const auto good = FirstSetupEntries(true);
    EXPECT_EQ(XDEV07_SetAreaInfos(&drive, good.data(), static_cast<std::uint32_t>(good.size()), 0), 0);
}

// Authentication

TEST_F(SimDriveTest, TwoPasswordsUnlockInTwoStages) {
    // The time handed to the factory lies 1000 seconds before the clock's start. An erase count of
    // 0 after unlocking therefore can't be explained by a drive that was only just locked.
    auto& drive = Use(sim::MakeTwoPasswordDrive("S1", kFirst, kSecond, 3, kStart - 1000));
    EXPECT_EQ(SecurityState(), tovak::kStateLockedFirstStage);
    ASSERT_EQ(Authenticate(drive, true, kFirst), 0);
    EXPECT_EQ(SecurityState(), tovak::kStateLockedFinalStage);
    ASSERT_EQ(Authenticate(drive, false, kSecond), 0);
    EXPECT_EQ(SecurityState(), tovak::kStateUnlocked);
    EXPECT_EQ(ReadTimeStatus(drive).EraseElapsed(), 0u) << "unlocking restarts the erase count";
}

struct AuthenticateCase {
    const char* name;
    bool twoPasswords;
    bool unlockFirstStage;  // bring a two-password drive to state 3 first
    // Selects which password the request claims to carry. A drive with one password has no first
    // stage and expects false here.
    bool firstStage;
    sim::PasswordBlock password;
    Sense sense;
};

class AuthenticateRefusalTest : public SimDriveTest, public testing::WithParamInterface<AuthenticateCase> {};

// Doesn't use the common refusal helper, because a wrong second password costs a trial and so
// changes the password information. Only the security state is required to stay as it was.
TEST_P(AuthenticateRefusalTest, RefusesWithSense) {
    const auto& param = GetParam();
    auto& drive = Use(param.twoPasswords ? sim::MakeTwoPasswordDrive("S1", kFirst, kSecond, 3, kStart)
                                         : sim::MakeOnePasswordDrive("S1", kFirst, kStart));
    if (param.unlockFirstStage) {
        ASSERT_EQ(Authenticate(drive, true, kFirst), 0);
    }
    const auto before = drive.State();
    const auto status = Authenticate(drive, param.firstStage, param.password);
    EXPECT_EQ(status, platform::kStatusStall);
    EXPECT_EQ(LastSense(), param.sense);
    EXPECT_EQ(drive.State().securityState, before.securityState);
}

// Two kinds of refusal are told apart. A request for a stage the drive isn't waiting for gives an
// invalid field, even when the password itself is right; a request for the awaited stage with a
// wrong password gives a failed authentication.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    AuthenticateRefusalTest,
    testing::Values(
        AuthenticateCase{"WrongFirstPassword", true, false, true, kWrong, sim::kSenseAuthenticationFailed},
        AuthenticateCase{"FinalStageWhileFirstAwaited", true, false, false, kFirst, sim::kSenseInvalidField},
        AuthenticateCase{"SecondPasswordAtFirstStage", true, false, true, kSecond, sim::kSenseAuthenticationFailed},
        AuthenticateCase{"FirstStageWhileFinalAwaited", true, true, true, kFirst, sim::kSenseInvalidField},
        AuthenticateCase{"FirstPasswordAsSecond", true, true, false, kFirst, sim::kSenseAuthenticationFailed},
        AuthenticateCase{"OnlyPasswordWrong", false, false, false, kWrong, sim::kSenseAuthenticationFailed},
        AuthenticateCase{"OnlyPasswordAtFirstStage", false, false, true, kFirst, sim::kSenseInvalidField}),
    CaseName());

// Covers the blank and the unlocked drive, and also a full lock after the key was lost: there the
// right password is refused with a security error, since no password stage is awaited.
TEST_F(SimDriveTest, AuthenticateIsRefusedWhenNothingIsLocked) {
    for (auto state : {sim::MakeBlankDrive("S1"),
                       sim::MakeUnlockedDrive("S1", {kFirst, std::nullopt, 0}, kStart),
                       sim::MakeKeyLostDrive("S1", {kFirst, std::nullopt, 0}, kStart)}) {
        auto& drive = Use(state);
        ExpectRefused(Authenticate(drive, false, kFirst), sim::kSenseSecurityError, state);
    }
}

// Ten wrong attempts are well beyond the two or three trials used for second passwords in this
// suite, and the right password still unlocks. The trial limit belongs to the second password
// alone.
TEST_F(SimDriveTest, WrongOnlyPasswordUsesNoTrials) {
    auto& drive = Use(sim::MakeOnePasswordDrive("S1", kFirst, kStart));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Authenticate(drive, false, kWrong), platform::kStatusStall);
    }
    EXPECT_EQ(Authenticate(drive, false, kFirst), 0);
}

// Counts three trials down to the end: 3 at the start, 2 after the first wrong attempt, 1 after
// the second, and the third erases the key and puts the drive in full lock.
TEST_F(SimDriveTest, LastTrialOfTheSecondPasswordErasesTheKey) {
    auto& drive = Use(sim::MakeTwoPasswordDrive("S1", kFirst, kSecond, 3, kStart));
    ASSERT_EQ(Authenticate(drive, true, kFirst), 0);
    EXPECT_EQ(Authenticate(drive, false, kWrong), platform::kStatusStall);
    EXPECT_EQ(LastSense(), sim::kSenseAuthenticationFailed);
    EXPECT_EQ(Authenticate(drive, false, kWrong), platform::kStatusStall);
    EXPECT_EQ(drive.State().passwords.trialsLeft, 1);

    EXPECT_EQ(Authenticate(drive, false, kWrong), platform::kStatusStall);
    const auto status = ReadStatus(drive);
    EXPECT_EQ(SenseOf(status), sim::kSenseSecurityError) << "the drive is lost, not just refusing a password";
    EXPECT_EQ(status.SecurityState(), tovak::kStateFullLock);
    EXPECT_TRUE(drive.State().encryption->keyErased);
    // The key is gone because of the trials and not because the erase period ran out, so the time
    // status must not report an expired period. A reader of both records can tell the two causes
    // apart this way.
    EXPECT_FALSE(ReadTimeStatus(drive).EraseExpired());

    // The right second password comes too late: with the key erased, the full lock can't be left
    // by authenticating.
    EXPECT_EQ(Authenticate(drive, false, kSecond), platform::kStatusStall);
    EXPECT_EQ(SecurityState(), tovak::kStateFullLock);
}

// One wrong attempt takes the count from 2 to 1, and the successful second stage puts it back to
// the configured 2. Without that, mistakes would add up over separate unlocks until the key was
// erased.
TEST_F(SimDriveTest, UnlockingGivesBackEveryTrial) {
    auto& drive = Use(sim::MakeTwoPasswordDrive("S1", kFirst, kSecond, 2, kStart));
    ASSERT_EQ(Authenticate(drive, true, kFirst), 0);
    EXPECT_EQ(Authenticate(drive, false, kWrong), platform::kStatusStall);
    ASSERT_EQ(Authenticate(drive, false, kSecond), 0);
    EXPECT_EQ(drive.State().passwords.trialsLeft, 2);
}

// Changes of the passwords on an unlocked drive

TEST_F(SimDriveTest, ChangesTheOnlyPasswordAgainstTheCurrentOne) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, std::nullopt, 0}, kStart));
    const auto newFirst = Block(0x33);
    const auto before = drive.State();
    // A change form with flags 0x06 carries the new password first and the current one second.
    // Both attempts send the same new password, so the current one decides the outcome.
    ExpectRefused(
        SendChangeForm(drive, PasswordForm(0x06, 0, {newFirst, kWrong}), 72), sim::kSenseAuthenticationFailed, before);
    ASSERT_EQ(SendChangeForm(drive, PasswordForm(0x06, 0, {newFirst, kFirst}), 72), 0);
    // The drive must be locked before the passwords can be tried, because authentication is
    // refused on an unlocked drive.
    ASSERT_EQ(XDEV07_Logout(&drive, 0), 0);
    EXPECT_EQ(Authenticate(drive, false, kFirst), platform::kStatusStall);
    EXPECT_EQ(Authenticate(drive, false, newFirst), 0);
}

// Changes the second password first and the first password after it, like the first setup. Each
// step is tried with a wrong current password before the right one, and since the refusal helper
// compares the password information, those attempts are shown to cost no trial.
TEST_F(SimDriveTest, ChangesBothPasswordsInTwoSteps) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, kSecond, 3}, kStart));
    const auto newFirst = Block(0x33);
    const auto newSecond = Block(0x44);
    const auto before = drive.State();
    ExpectRefused(
        SendChangeForm(drive, PasswordForm(0x06, 7, {newSecond, kWrong}), 72), sim::kSenseAuthenticationFailed, before);
    ASSERT_EQ(SendChangeForm(drive, PasswordForm(0x06, 7, {newSecond, kSecond}), 72), 0);
    EXPECT_EQ(drive.State().passwords.second, newSecond) << "step 1 is in force on its own";
    EXPECT_EQ(drive.State().passwords.trials, 7);

    const auto afterStep1 = drive.State();
    // The 0x0F form carries the new first password, the current first password and the second
    // password. The last must be the one that step 1 has just put in force, so the old second
    // password would no longer do. The third block is why this form is 104 bytes long and not 72.
    ExpectRefused(SendChangeForm(drive, PasswordForm(0x0F, 0, {newFirst, kWrong, newSecond}), 104),
                  sim::kSenseAuthenticationFailed,
                  afterStep1);
    ASSERT_EQ(SendChangeForm(drive, PasswordForm(0x0F, 0, {newFirst, kFirst, newSecond}), 104), 0);

    ASSERT_EQ(XDEV07_Logout(&drive, 0), 0);
    ASSERT_EQ(Authenticate(drive, true, newFirst), 0);
    EXPECT_EQ(Authenticate(drive, false, newSecond), 0);
}

TEST_F(SimDriveTest, ChangeFormsAreCheckedAgainstTheDrive) {
    // The unlocked drive decides which form is valid: a second password needs a number of trials,
    // an only password must come without one. Wrong content gives an invalid parameter, while a
    // length that belongs to no form gives an invalid field. The wrong password serves as the new
    // one in most cases, which is harmless because no form here is accepted.
    const struct {
        const char* name;
        bool twoPasswords;
        tovak::PasswordSettingBlock form;
        std::uint16_t length;
        Sense sense;
    } cases[] = {
        {"one password with trials", false, PasswordForm(0x06, 3, {kWrong, kFirst}), 72, sim::kSenseInvalidParameter},
        {"second password without trials",
         true,
         PasswordForm(0x06, 0, {kWrong, kSecond}),
         72,
         sim::kSenseInvalidParameter},
        {"both passwords on a one-password drive",
         false,
         PasswordForm(0x0F, 0, {kWrong, kFirst, kSecond}),
         104,
         sim::kSenseInvalidParameter},
        {"both passwords in the short form",
         true,
         PasswordForm(0x0F, 0, {kWrong, kFirst}),
         72,
         sim::kSenseInvalidParameter},
        {"step 2 with another second password",
         true,
         PasswordForm(0x0F, 0, {kWrong, kFirst, kWrong}),
         104,
         sim::kSenseInvalidParameter},
        {"first-setup flags", false, PasswordForm(0x02, 0, {kWrong}), 72, sim::kSenseInvalidParameter},
        {"unknown length", false, PasswordForm(0x06, 0, {kWrong, kFirst}), 80, sim::kSenseInvalidField},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& drive = Use(
            sim::MakeUnlockedDrive("S1", {kFirst, c.twoPasswords ? std::optional(kSecond) : std::nullopt, 3}, kStart));
        ExpectRefused(SendChangeForm(drive, c.form, c.length), c.sense, drive.State());
    }
}

// The form carries the right current password and would be valid on an unlocked drive, so the
// refusal comes from the lock alone.
TEST_F(SimDriveTest, ChangeFormsAreTakenOnlyWhenUnlocked) {
    auto& drive = Use(sim::MakeOnePasswordDrive("S1", kFirst, kStart));
    ExpectRefused(
        SendChangeForm(drive, PasswordForm(0x06, 0, {kWrong, kFirst}), 72), sim::kSenseSecurityError, drive.State());
}

// Log-out, reset and clear

TEST_F(SimDriveTest, LogoutLocksToTheFirstPasswordStage) {
    for (const bool two : {false, true}) {
        auto& drive =
            Use(sim::MakeUnlockedDrive("S1", {kFirst, two ? std::optional(kSecond) : std::nullopt, 3}, kStart));
        ASSERT_EQ(XDEV07_Logout(&drive, 0), 0);
        EXPECT_EQ(SecurityState(), two ? tovak::kStateLockedFirstStage : tovak::kStateLockedFinalStage);
    }
}

// Only an unlocked drive takes a logout.
TEST_F(SimDriveTest, LogoutIsRefusedOutsideTheUnlockedState) {
    const sim::PasswordSetup two{kFirst, kSecond, 3};
    for (const auto& state : {sim::MakeBlankDrive("S1"),
                              sim::MakeTwoPasswordDrive("S1", kFirst, kSecond, 3, kStart),
                              sim::MakeOnePasswordDrive("S1", kFirst, kStart),
                              sim::MakeKeyLostDrive("S1", two, kStart),
                              sim::MakeClockInvalidDrive("S1", two, kStart)}) {
        // Converted to int so that the trace shows a number; a byte-sized integer would be
        // streamed as a character.
        SCOPED_TRACE(int{state.securityState});
        auto& drive = Use(state);
        ExpectRefused(XDEV07_Logout(&drive, 0), sim::kSenseSecurityError, drive.State());
    }
}

// Shows the one order that works on an unlocked drive: log out, clear the encryption information,
// then reset the areas. Clearing takes the drive from locked to not locked without any password,
// and only then is the reset accepted.
TEST_F(SimDriveTest, ClearAllOfAnUnlockedDriveNeedsLogoutAndClearBeforeReset) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, kSecond, 3}, kStart));
    ExpectRefused(XDEV07_ResetAreaInfos(&drive, 1, 1), sim::kSenseSecurityError, drive.State());
    ExpectRefused(XDEV07_ClearEncryptionInfo(&drive, 1, 0), sim::kSenseSecurityError, drive.State());
    ASSERT_EQ(XDEV07_Logout(&drive, 0), 0);
    ASSERT_EQ(XDEV07_ClearEncryptionInfo(&drive, 1, 0), 0);
    EXPECT_EQ(SecurityState(), tovak::kStateNotLocked);
    ASSERT_EQ(XDEV07_ResetAreaInfos(&drive, 1, 1), 0);

    const auto status = ReadStatus(drive);
    EXPECT_EQ(status.SecurityFlags(), 0);
    EXPECT_TRUE(ReadAreas(drive).Entry(0).IsUndivided());
    EXPECT_EQ(ReadAreas(drive).DataLength(), 30);
    EXPECT_FALSE(drive.State().passwords.first);
}

// A drive in full lock needs no logout, and wouldn't take one. Clearing the encryption information
// comes first here too, and it also removes the expired mark of the erase period. Hints can be
// written in this state, but periods can't be set.
TEST_F(SimDriveTest, ClearAllOfADriveThatLostItsKey) {
    auto& drive = Use(sim::MakeKeyLostDrive("S1", {kFirst, std::nullopt, 0}, kStart));
    EXPECT_TRUE(ReadTimeStatus(drive).EraseExpired());
    const std::uint8_t hint = 1;
    ASSERT_EQ(XDEV07_TOVAK_WriteHintData(&drive, tovak::kHintFlagsOffset, &hint, 1, 1), 0);
    ExpectRefused(XDEV07_TOVAK_SetErasePeriod(&drive, 0), sim::kSenseSecurityError, drive.State());
    ExpectRefused(XDEV07_ResetAreaInfos(&drive, 1, 1), sim::kSenseSecurityError, drive.State());
    ASSERT_EQ(XDEV07_ClearEncryptionInfo(&drive, 1, 0), 0);
    EXPECT_FALSE(ReadTimeStatus(drive).EraseExpired());
    ASSERT_EQ(XDEV07_ResetAreaInfos(&drive, 1, 1), 0);
    EXPECT_EQ(SecurityState(), tovak::kStateNotLocked);
}

TEST_F(SimDriveTest, AFirmwareThatResetsAnUnlockedDriveDropsItsKeyAndPasswords) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, kSecond, 3}, kStart));
    // Switches on the behaviour of a drive that accepts a reset while unlocked. Key and passwords
    // then go in that one request, without the logout and the clear that the default demands.
    drive.SetResetTakenWhenUnlocked(true);
    ASSERT_EQ(XDEV07_ResetAreaInfos(&drive, 1, 1), 0);
    EXPECT_EQ(ReadStatus(drive).SecurityFlags(), 0);
    EXPECT_TRUE(ReadAreas(drive).Entry(0).IsUndivided());
    EXPECT_FALSE(drive.State().encryption);
    EXPECT_EQ(drive.State().passwords, sim::PasswordInfo{});

    // Locked, it still needs the encryption information cleared first.
    auto& locked = Use(sim::MakeTwoPasswordDrive("S2", kFirst, kSecond, 3, kStart));
    locked.SetResetTakenWhenUnlocked(true);
    const DriveState before = locked.State();
    ExpectRefused(XDEV07_ResetAreaInfos(&locked, 1, 1), sim::kSenseSecurityError, before);
}

TEST_F(SimDriveTest, ClearTakesOnlyTheClearMarker) {
    auto& drive = Use(sim::MakeOnePasswordDrive("S1", kFirst, kStart));
    std::uint8_t marker[4] = {'N', 'O', 'P', 'E'};
    // Value 2 with four bytes of data is the clearing form of the request that otherwise sets the
    // encryption information. It is built by hand because the library call for clearing has no
    // parameter for the marker.
    const platform::ControlSetup setup{tovak::kRequestTypeOut, tovak::kCmdSetEncryptionInfo, 2, 0, 4};
    ExpectRefused(drive.HandleRequest(setup, marker), sim::kSenseInvalidParameter, drive.State());
}

// The clock and the two periods

TEST_F(SimDriveTest, SettingTheClockUnlocksTheFullLockOfAnInvalidClock) {
    auto& drive = Use(sim::MakeClockInvalidDrive("S1", {kFirst, kSecond, 3}, kStart));
    EXPECT_EQ(SecurityState(), tovak::kStateFullLock);
    EXPECT_TRUE(ReadTimeStatus(drive).ClockInvalid());

    const auto block = tovak::ClockBlock::FromFields(2024, 2, 29, 23, 59, 58);
    ASSERT_EQ(XDEV07_TOVAK_SetCurrentTime(&drive, block.bytes.data(), block.kLength), 0);
    EXPECT_EQ(SecurityState(), tovak::kStateLockedFirstStage);
    // Three seconds after 23:59:58 on 29 February 2024 it is 00:00:01 on 1 March, so one step
    // checks the carry through seconds, minutes, hours, day and month as well as the leap year.
    clock_.Advance(3);
    const auto time = ReadTimeStatus(drive);
    EXPECT_FALSE(time.ClockInvalid());
    EXPECT_EQ(time.ClockYear(), 2024);
    EXPECT_EQ(time.ClockMonth(), 3);
    EXPECT_EQ(time.ClockDay(), 1);
    EXPECT_EQ(time.ClockHour(), 0);
    EXPECT_EQ(time.ClockMinute(), 0);
    EXPECT_EQ(time.ClockSecond(), 1);
}

// Counterpart of the test above: the same request succeeds on a drive whose key is erased, but the
// full lock stays, because a valid clock doesn't bring the key back.
TEST_F(SimDriveTest, SettingTheClockLeavesAnErasedKeyErased) {
    auto& drive = Use(sim::MakeKeyLostDrive("S1", {kFirst, std::nullopt, 0}, kStart));
    const auto block = tovak::ClockBlock::FromFields(2024, 1, 1, 0, 0, 0);
    ASSERT_EQ(XDEV07_TOVAK_SetCurrentTime(&drive, block.bytes.data(), block.kLength), 0);
    EXPECT_EQ(SecurityState(), tovak::kStateFullLock);
}

TEST_F(SimDriveTest, ImpossibleClockTimesAreRefused) {
    auto& drive = Use(sim::MakeClockInvalidDrive("S1", {kFirst, std::nullopt, 0}, kStart));
    // One fault per block: 29 February in a year that isn't a leap year, month 13, hour 24, and a
    // date before 1970. The clock must still count as invalid after each, so that a refused time
    // can't lift the full lock.
    for (const auto& block : {tovak::ClockBlock::FromFields(2023, 2, 29, 0, 0, 0),
                              tovak::ClockBlock::FromFields(2024, 13, 1, 0, 0, 0),
                              tovak::ClockBlock::FromFields(2024, 1, 1, 24, 0, 0),
                              tovak::ClockBlock::FromFields(1969, 12, 31, 0, 0, 0)}) {
        ExpectRefused(XDEV07_TOVAK_SetCurrentTime(&drive, block.bytes.data(), block.kLength),
                      sim::kSenseInvalidParameter,
                      drive.State());
        EXPECT_TRUE(ReadTimeStatus(drive).ClockInvalid());
    }
}

TEST_F(SimDriveTest, TheDriveClockRunsInUtcWithTheSimulation) {
    auto& drive = Use(sim::MakeBlankDrive("S1"));
    const auto time = ReadTimeStatus(drive);  // kStart is 2023-11-14 22:13:20 UTC
    EXPECT_EQ(time.ClockYear(), 2023);
    EXPECT_EQ(time.ClockMonth(), 11);
    EXPECT_EQ(time.ClockDay(), 14);
    EXPECT_EQ(time.ClockHour(), 22);
    EXPECT_EQ(time.ClockMinute(), 13);
    EXPECT_EQ(time.ClockSecond(), 20);
}

// Checks both sides of the limit. After 30 * 86400 - 1 = 2591999 seconds one second remains and
// the drive is still unlocked; one second later the period is over, elapsed time equals the
// period, and the key is erased even though nobody locked the drive.
TEST_F(SimDriveTest, ErasePeriodRunningOutErasesTheKey) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, std::nullopt, 0}, kStart));
    ASSERT_EQ(XDEV07_TOVAK_SetErasePeriod(&drive, 30 * 86400), 0);
    clock_.Advance(30 * 86400 - 1);
    auto time = ReadTimeStatus(drive);
    EXPECT_EQ(time.EraseElapsed(), 30u * 86400 - 1);
    EXPECT_EQ(time.RemainingSeconds(), 1u);
    EXPECT_EQ(SecurityState(), tovak::kStateUnlocked);

    clock_.Advance(1);
    time = ReadTimeStatus(drive);
    EXPECT_TRUE(time.EraseExpired());
    EXPECT_EQ(time.EraseElapsed(), time.ErasePeriod());
    EXPECT_EQ(SecurityState(), tovak::kStateFullLock);
    EXPECT_TRUE(drive.State().encryption->keyErased);
}

// The period has to be set before the logout, since a locked drive refuses it. The virtual clock
// stands still between the requests, so the drive is first seen in its ordinary lock and loses the
// key only when the clock moves by a second.
TEST_F(SimDriveTest, EraseKeyNowIsAOneSecondPeriodThenLogout) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, kSecond, 3}, kStart));
    ASSERT_EQ(XDEV07_TOVAK_SetErasePeriod(&drive, 1), 0);
    ASSERT_EQ(XDEV07_Logout(&drive, 0), 0);
    EXPECT_EQ(SecurityState(), tovak::kStateLockedFirstStage);
    clock_.Advance(1);
    EXPECT_EQ(SecurityState(), tovak::kStateFullLock);
    EXPECT_TRUE(ReadTimeStatus(drive).EraseExpired());
}

// Zero switches the erase count off and doesn't mean that the period ends at once. Even after 400
// days the elapsed time reads 0.
TEST_F(SimDriveTest, ErasePeriodZeroCountsNothing) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, std::nullopt, 0}, kStart));
    ASSERT_EQ(XDEV07_TOVAK_SetErasePeriod(&drive, 0), 0);
    clock_.Advance(400 * 86400);
    EXPECT_EQ(ReadTimeStatus(drive).EraseElapsed(), 0u);
    EXPECT_EQ(SecurityState(), tovak::kStateUnlocked);
}

TEST_F(SimDriveTest, PeriodsAreSetOnlyAtSetupOrWhenUnlocked) {
    auto& drive = Use(sim::MakeOnePasswordDrive("S1", kFirst, kStart));
    ExpectRefused(XDEV07_TOVAK_SetErasePeriod(&drive, 60), sim::kSenseSecurityError, drive.State());
    ExpectRefused(XDEV07_TOVAK_SetIdleLockPeriod(&drive, 60), sim::kSenseSecurityError, drive.State());
}

// The request has no data stage, so the period is split over two 16-bit fields. 30 days are
// 2592000 seconds, or 0x00278D00, which needs both halves (0x0027 and 0x8D00); a drive that used
// one of them would report a different period.
TEST_F(SimDriveTest, ErasePeriodTravelsInValueAndIndex) {
    auto& drive = Use(sim::MakeBlankDrive("S1"));
    ASSERT_EQ(XDEV07_TOVAK_SetErasePeriod(&drive, 30 * 86400), 0);
    EXPECT_EQ(ReadTimeStatus(drive).ErasePeriod(), 30u * 86400);
}

// With a period of 300 the write at second 200 restarts the count, otherwise the drive would lock
// at 300. The time, hint and security state reads at 300 and 400 don't restart it, so the lock
// comes at 200 + 300 = 500.
TEST_F(SimDriveTest, IdleLockCountsOnlyRequestsThatUseTheDrive) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, kSecond, 3}, kStart));
    ASSERT_EQ(XDEV07_TOVAK_SetIdleLockPeriod(&drive, 300), 0);
    std::uint8_t hint = 0;
    clock_.Advance(200);
    ASSERT_EQ(XDEV07_TOVAK_WriteHintData(&drive, 0, &hint, 1, 1), 0);  // use: the count starts again
    for (int i = 0; i < 2; ++i) {
        clock_.Advance(100);
        ReadTimeStatus(drive);
        ASSERT_EQ(XDEV07_TOVAK_ReadHintData(&drive, 0, &hint, 1, 0), 0);
        EXPECT_EQ(SecurityState(), tovak::kStateUnlocked);
    }
    clock_.Advance(100);
    EXPECT_EQ(SecurityState(), tovak::kStateLockedFirstStage);
}

// Strictness: malformed requests

struct MalformedCase {
    const char* name;
    platform::ControlSetup setup;
    Sense sense;
};

class MalformedRequestTest : public SimDriveTest, public testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedRequestTest, IsRefusedWithSense) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, std::nullopt, 0}, kStart));
    // Filled with a pattern so that bytes written by a refused read would show. The extra byte
    // keeps the vector from being empty for requests without data and also catches a write past
    // the requested length.
    std::vector<std::uint8_t> buffer(GetParam().setup.wLength + 1, 0xA5);
    const auto before = drive.State();
    ExpectRefused(drive.HandleRequest(GetParam().setup, buffer.data()), GetParam().sense, before);
    if (GetParam().setup.IsDeviceToHost()) {
        EXPECT_THAT(buffer, testing::Each(0xA5)) << "a refused read returns nothing";
    }
}

constexpr std::uint8_t kIn = tovak::kRequestTypeIn;
constexpr std::uint8_t kOut = tovak::kRequestTypeOut;

// Setup fields are listed as request type, command, value, index and length. A command the drive
// doesn't know, or one sent with the wrong direction, type or recipient, gives an invalid command.
// A known command with a wrong value, index or length gives an invalid field: 30 bytes of area
// entries, for example, are one and a half entries of 20, and two hint bytes from offset 4095 run
// past the end.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    MalformedRequestTest,
    testing::Values(
        MalformedCase{"UnknownCommand", {kOut, 0xB2, 0, 0, 0}, sim::kSenseInvalidCommand},
        MalformedCase{"StatusAsWrite", {kOut, tovak::kCmdGetDeviceStatus, 0, 0, 36}, sim::kSenseInvalidCommand},
        MalformedCase{"LogoutAsRead", {kIn, tovak::kCmdLogout, 0, 0, 0}, sim::kSenseInvalidCommand},
        MalformedCase{"InterfaceRecipient", {0x41, tovak::kCmdLogout, 0, 0, 0}, sim::kSenseInvalidCommand},
        MalformedCase{"ClassType", {0xA0, tovak::kCmdGetDeviceStatus, 0, 0, 36}, sim::kSenseInvalidCommand},
        MalformedCase{"StatusShort", {kIn, tovak::kCmdGetDeviceStatus, 0, 0, 35}, sim::kSenseInvalidField},
        MalformedCase{"StatusValue", {kIn, tovak::kCmdGetDeviceStatus, 2, 0, 36}, sim::kSenseInvalidField},
        MalformedCase{"TimeStatusFlag", {kIn, tovak::kCmdGetTimeStatus, 1, 0, 28}, sim::kSenseInvalidField},
        MalformedCase{"TimeStatusLong", {kIn, tovak::kCmdGetTimeStatus, 0, 0, 29}, sim::kSenseInvalidField},
        MalformedCase{"AreaTableShort", {kIn, tovak::kCmdGetAreaInfos, 0, 0, 255}, sim::kSenseInvalidField},
        MalformedCase{"AreaEntriesPartial", {kOut, tovak::kCmdSetAreaInfos, 0, 0, 30}, sim::kSenseInvalidField},
        MalformedCase{"AreaEntriesFlag", {kOut, tovak::kCmdSetAreaInfos, 1, 0, 20}, sim::kSenseInvalidField},
        MalformedCase{"ReconnectValue", {kOut, tovak::kCmdReconnect, 0, 1, 0}, sim::kSenseInvalidField},
        MalformedCase{"ResetFlags", {kOut, tovak::kCmdResetAreaInfos, 2, 0, 0}, sim::kSenseInvalidField},
        MalformedCase{"EncryptionLength", {kOut, tovak::kCmdSetEncryptionInfo, 2, 0, 5}, sim::kSenseInvalidField},
        MalformedCase{"EncryptionFlags", {kOut, tovak::kCmdSetEncryptionInfo, 3, 0, 4}, sim::kSenseInvalidField},
        MalformedCase{"AuthInfoFlags", {kOut, tovak::kCmdSetAuthInfo, 1, 0, 72}, sim::kSenseInvalidField},
        MalformedCase{"AuthenticateShort", {kOut, tovak::kCmdAuthenticate, 0, 0, 33}, sim::kSenseInvalidField},
        MalformedCase{"AuthenticateSelector", {kOut, tovak::kCmdAuthenticate, 1, 0, 34}, sim::kSenseInvalidField},
        MalformedCase{"LogoutValue", {kOut, tovak::kCmdLogout, 1, 0, 0}, sim::kSenseInvalidField},
        MalformedCase{"LogoutWithData", {kOut, tovak::kCmdLogout, 0, 0, 1}, sim::kSenseInvalidField},
        MalformedCase{"IdleLockIndex", {kOut, tovak::kCmdSetIdleLockPeriod, 60, 1, 0}, sim::kSenseInvalidField},
        MalformedCase{"ErasePeriodWithData", {kOut, tovak::kCmdSetErasePeriod, 60, 0, 4}, sim::kSenseInvalidField},
        MalformedCase{"ClockShort", {kOut, tovak::kCmdSetCurrentTime, 0, 0, 6}, sim::kSenseInvalidField},
        MalformedCase{"HintPastTheEnd", {kIn, tovak::kCmdReadHintData, 0, 4095, 2}, sim::kSenseInvalidField},
        MalformedCase{"HintReadOption", {kIn, tovak::kCmdReadHintData, 2, 4095, 1}, sim::kSenseInvalidField},
        MalformedCase{"HintWriteFlag", {kOut, tovak::kCmdWriteHintData, 0, 4095, 1}, sim::kSenseInvalidField},
        MalformedCase{"HintEmpty", {kIn, tovak::kCmdReadHintData, 0, 0, 0}, sim::kSenseInvalidField},
        MalformedCase{"DeviceDescriptor", {0x80, 6, 0x0100, 0, 18}, sim::kSenseInvalidField},
        MalformedCase{"OtherLanguage", {0x80, 6, 0x0303, 0x0407, 128}, sim::kSenseInvalidField},
        MalformedCase{"UnknownString", {0x80, 6, 0x0302, 0x0409, 128}, sim::kSenseInvalidField},
        MalformedCase{"SetAddress", {0x00, 5, 1, 0, 0}, sim::kSenseInvalidCommand}),
    CaseName());

// These requests have correct setup fields and are refused for what their data holds. The test
// moves through the setup, because the key block is examined once a layout is pending and the
// password forms once the key is set.
TEST_F(SimDriveTest, DataStagesWithWrongContentAreRefused) {
    auto& drive = Use(sim::MakeBlankDrive("S1"));
    const auto entries = FirstSetupEntries(true);
    ASSERT_EQ(XDEV07_SetAreaInfos(&drive, entries.data(), static_cast<std::uint32_t>(entries.size()), 0), 0);
    const auto withLayout = drive.State();

    auto wrongTag = AutoKeyBlock();
    wrongTag.bytes[0] = 'X';
    auto keyWithAutoKey = AutoKeyBlock();
    // Byte 8 is changed in a block that asks the drive to make its own key, so a block that
    // carries key bytes as well is refused.
    keyWithAutoKey.bytes[8] = 1;
    auto wrongMode = AutoKeyBlock();
    wrongMode.bytes[4] = 0x01;
    for (const auto& block : {wrongTag, keyWithAutoKey, wrongMode}) {
        ExpectRefused(XDEV07_SetEncryptionInfo(&drive, block.bytes.data(), block.kLength, 1, 0),
                      sim::kSenseInvalidParameter,
                      withLayout);
    }
    const auto key = AutoKeyBlock();
    ASSERT_EQ(XDEV07_SetEncryptionInfo(&drive, key.bytes.data(), key.kLength, 1, 0), 0);
    const auto withKey = drive.State();
    auto noConstant = PasswordForm(0x02, 0, {kFirst});
    noConstant.bytes[2] = 0;
    auto stray = PasswordForm(0x02, 0, {kFirst});
    stray.bytes[6] = 1;
    // The last form is the one for step 2, sent before step 1 and with trials where 0 is required.
    // It gives an invalid parameter, while the same form with 0 trials gives a sequence error in
    // the test of the setup order, so the content is examined before the order.
    for (const auto& form : {noConstant,
                             stray,
                             PasswordForm(0x02, 0, {kFirst, kSecond}),
                             PasswordForm(0x01, 0, {kFirst}),
                             PasswordForm(0x0B, 3, {kFirst, kSecond})}) {
        ExpectRefused(SendFirstSetupForm(drive, form), sim::kSenseInvalidParameter, withKey);
    }

    tovak::AuthenticatePayload payload;
    // A blank drive answers a well-formed authentication with a security error. The invalid
    // parameter expected here shows that the payload is examined before the state.
    payload.bytes[0] = 2;
    ExpectRefused(XDEV07_Authenticate(&drive, payload.bytes.data(), 0), sim::kSenseInvalidParameter, withKey);
}

// A caller can read status, time and hints after a failure and still find its cause. Writing a
// hint counts as use of the drive and clears the sense when it succeeds.
TEST_F(SimDriveTest, SenseStaysUntilARequestThatUsesTheDriveSucceeds) {
    auto& drive = Use(sim::MakeOnePasswordDrive("S1", kFirst, kStart));
    ASSERT_EQ(Authenticate(drive, false, kWrong), platform::kStatusStall);
    ReadTimeStatus(drive);
    std::uint8_t hint = 0;
    ASSERT_EQ(XDEV07_TOVAK_ReadHintData(&drive, 0, &hint, 1, 0), 0);
    EXPECT_EQ(LastSense(), sim::kSenseAuthenticationFailed);
    EXPECT_EQ(LastSense(), sim::kSenseAuthenticationFailed) << "reading the status does not clear it";
    ASSERT_EQ(XDEV07_TOVAK_WriteHintData(&drive, 0, &hint, 1, 1), 0);
    EXPECT_EQ(LastSense(), sim::kSenseNone);
}

// Identity and readiness

TEST_F(SimDriveTest, AnswersTheSerialNumberStringAndTheLanguages) {
    auto& drive = Use(sim::MakeBlankDrive("SIM00000042"));
    std::uint8_t buffer[128] = {};
    ASSERT_EQ(USB_GetSerialNumberString(&drive, drive.SerialNumberStringIndex(), buffer, sizeof buffer), 0);
    // A USB string descriptor begins with its total length and the type 3, followed by two bytes
    // per character. The 11 characters of this serial number give 2 + 2 * 11 = 24.
    EXPECT_EQ(buffer[0], 2 + 2 * 11);
    EXPECT_EQ(buffer[1], 3);
    std::string serial;
    for (int i = 2; i < buffer[0]; i += 2) {
        serial.push_back(static_cast<char>(buffer[i]));
        EXPECT_EQ(buffer[i + 1], 0);
    }
    EXPECT_EQ(serial, "SIM00000042");

    std::uint8_t languages[255] = {};
    // String index 0 asks for the list of languages, here 0x0409 with the low byte first. The
    // answer is four bytes long although 255 were asked for, and the fifth byte is checked to be
    // untouched.
    ASSERT_EQ(drive.HandleRequest({0x80, 6, 0x0300, 0, 255}, languages), 0);
    EXPECT_THAT(std::vector<std::uint8_t>(languages, languages + 5), testing::ElementsAre(4, 3, 0x09, 0x04, 0));
}

TEST_F(SimDriveTest, MediaSpinsUpOverStatusReadsWithValueOne) {
    DriveState state = sim::MakeBlankDrive("S1");
    // The drive stays not ready for two status reads with value 1. The reads with value 0 in
    // between report the same but don't use any up, so the third read with value 1 is the first to
    // find the media ready.
    state.mediaNotReadyReads = 2;
    auto& drive = Use(state);
    EXPECT_FALSE(ReadStatus(drive, 0).MediaReady()) << "plain status reads see it but do not count";
    EXPECT_FALSE(ReadStatus(drive, 1).MediaReady());
    EXPECT_FALSE(ReadStatus(drive, 0).MediaReady());
    EXPECT_FALSE(ReadStatus(drive, 1).MediaReady());
    EXPECT_EQ(ReadStatus(drive, 1).MediaState(), 0xFF) << "media that has spun up reports 0xFF";
    EXPECT_EQ(ReadStatus(drive, 0).MediaState(), 0xFF);
    // After the power cycle the reads are used up and the media counts as ready from the start, so
    // the reported state changes from 0xFF to 0x80.
    drive.PowerOff();
    drive.PowerOn();
    EXPECT_EQ(ReadStatus(drive, 0).MediaState(), 0x80) << "media ready from the start reports 0x80";

    drive.SetNeverReady(true);
    EXPECT_FALSE(ReadStatus(drive, 1).MediaReady());
}

// Fault injection and the request log

TEST_F(SimDriveTest, FailsTheNthRequestWithStatusAndSense) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, std::nullopt, 0}, kStart));
    // Requests are counted from the drive's creation, hence the offset from the current count: + 1
    // is the idle lock period, + 2 the logout. A status read added between these lines would take
    // the failure instead.
    drive.FailRequest(drive.RequestCount() + 2, {platform::kStatusTimeout, Sense{0x02, 0x04, 0x01}});
    EXPECT_EQ(XDEV07_TOVAK_SetIdleLockPeriod(&drive, 60), 0);
    EXPECT_EQ(XDEV07_Logout(&drive, 0), platform::kStatusTimeout);
    EXPECT_EQ(SecurityState(), tovak::kStateUnlocked) << "a failed request changes nothing";
    EXPECT_EQ(LastSense(), (Sense{0x02, 0x04, 0x01}));
    // The fault is used up by the one request it hit, so the same logout now goes through.
    EXPECT_EQ(XDEV07_Logout(&drive, 0), 0);
}

TEST_F(SimDriveTest, FailsTheNextRequestOfACommand) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, std::nullopt, 0}, kStart));
    // The fault waits for the named command, so the idle lock request before it passes untouched
    // and the number of requests in between doesn't matter.
    drive.FailNextCommand(tovak::kCmdLogout, {platform::kStatusIoError, std::nullopt});
    EXPECT_EQ(XDEV07_TOVAK_SetIdleLockPeriod(&drive, 60), 0);
    EXPECT_EQ(XDEV07_Logout(&drive, 0), platform::kStatusIoError);
    EXPECT_EQ(LastSense(), sim::kSenseNone) << "without sense data the drive's sense is left alone";
    EXPECT_EQ(XDEV07_Logout(&drive, 0), 0);
}

TEST_F(SimDriveTest, ALostAnswerFailsTheRequestThatTheDriveCarriedOut) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, std::nullopt, 0}, kStart));
    // The last value makes the drive carry out the request before the answer is lost. A caller
    // that sees the timeout can't conclude that nothing happened and has to read the state, as the
    // next lines do.
    drive.FailNextCommand(tovak::kCmdLogout, {platform::kStatusTimeout, std::nullopt, true});
    EXPECT_EQ(XDEV07_Logout(&drive, 0), platform::kStatusTimeout);
    EXPECT_EQ(SecurityState(), tovak::kStateLockedFinalStage) << "the drive locked all the same";
    EXPECT_EQ(LastSense(), sim::kSenseNone);

    drive.FailNextCommand(tovak::kCmdGetTimeStatus, {platform::kStatusIoError, std::nullopt, true});
    tovak::TimeStatusRecord record;
    record.bytes.fill(0xEE);
    EXPECT_EQ(XDEV07_TOVAK_GetTimeStatus(&drive, record.bytes.data(), record.kLength, 0), platform::kStatusIoError);
    EXPECT_EQ(record.bytes[0], 0xEE) << "a lost answer brings no data";
}

TEST_F(SimDriveTest, LeavesTheBusAtRequestN) {
    auto& drive = Use(sim::MakeBlankDrive("S1"));
    std::vector<sim::ConnectionChange> changes;
    drive.SetConnectionObserver([&](sim::ConnectionChange change) { changes.push_back(change); });
    // The status read is request 1 and succeeds. Request 2 makes the drive leave the bus and is
    // still logged with its failure, while the logout after it finds no drive and isn't logged,
    // which is why the log holds two entries.
    drive.LeaveBusAtRequest(2);
    ReadStatus(drive);
    tovak::DeviceStatusRecord record;
    EXPECT_EQ(XDEV07_GetDeviceStatus(&drive, record.bytes.data(), 36, 0), platform::kStatusNoDevice);
    EXPECT_EQ(XDEV07_Logout(&drive, 0), platform::kStatusNoDevice);
    EXPECT_THAT(changes, testing::ElementsAre(sim::ConnectionChange::kLeftBus));
    EXPECT_EQ(drive.RequestLog().size(), 2u) << "a drive off the bus sees no requests";
    EXPECT_EQ(drive.RequestLog().back().status, platform::kStatusNoDevice);
}

TEST_F(SimDriveTest, ShortReadsLeaveTheRestOfTheBuffer) {
    auto& drive = Use(sim::MakeOnePasswordDrive("S1", kFirst, kStart));
    // Two bytes less than the 36 of a status record. The fill pattern below must survive in bytes
    // 34 and 35, while the fields before them are delivered even though the call reports a
    // failure.
    drive.LimitReadLength(34);
    tovak::DeviceStatusRecord record;
    record.bytes.fill(0xEE);
    // The command set takes the short answer for a failed read.
    ASSERT_EQ(XDEV07_GetDeviceStatus(&drive, record.bytes.data(), 36, 0), platform::kStatusShortRead);
    EXPECT_EQ(record.SecurityState(), tovak::kStateLockedFinalStage);
    EXPECT_EQ(record.bytes[34], 0xEE);
    EXPECT_EQ(record.bytes[35], 0xEE);
    EXPECT_EQ(drive.RequestLog().back().data.size(), 34u);
}

TEST_F(SimDriveTest, LogsEveryRequestWithItsDataStageAndStatus) {
    auto& drive = Use(sim::MakeOnePasswordDrive("S1", kFirst, kStart));
    std::vector<sim::LoggedRequest> observed;
    drive.SetRequestObserver([&](const sim::LoggedRequest& request) { observed.push_back(request); });
    // Moves the clock off its starting point, so that the logged time is seen to come from the
    // moment of the request and not from the creation of the drive.
    clock_.Advance(5);
    const std::uint8_t hint = 1;
    ASSERT_EQ(XDEV07_TOVAK_WriteHintData(&drive, tovak::kHintFlagsOffset, &hint, 1, 1), 0);
    const auto status = ReadStatus(drive);
    // Refused because a drive with one password has no first stage. The request is logged all the
    // same, with its 34 bytes of data and the stall status.
    ASSERT_EQ(Authenticate(drive, true, kFirst), platform::kStatusStall);

    const auto& log = drive.RequestLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], (sim::LoggedRequest{kStart + 5, {0x40, 0xB7, 1, 4095, 1}, {1}, 0}));
    EXPECT_EQ(log[1].setup, (platform::ControlSetup{0xC0, 0xC0, 0, 0, 36}));
    // For a read, the logged data is what the drive returned; for a write, as in the first entry,
    // it is what the caller sent.
    EXPECT_TRUE(std::equal(status.bytes.begin(), status.bytes.end(), log[1].data.begin(), log[1].data.end()));
    EXPECT_EQ(log[2].data.size(), 34u);
    EXPECT_EQ(log[2].status, platform::kStatusStall);
    EXPECT_EQ(observed, log);
    // The time is printed in decimal, here the clock's start plus 5 seconds, and the setup fields
    // in hexadecimal: the hint offset 4095 appears as 0FFF.
    EXPECT_EQ(sim::FormatLoggedRequest(log[0]), "1700000005 40 B7 0001 0FFF 0001 data=01 status=00000000");

    drive.ClearRequestLog();
    EXPECT_TRUE(drive.RequestLog().empty());
}

// The observer is called for the logout, which changes the state, and not for the two reads. Code
// that saves the state from this callback therefore isn't woken by polling.
TEST_F(SimDriveTest, ReportsStateChangesOnly) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, std::nullopt, 0}, kStart));
    int changes = 0;
    drive.SetStateObserver([&](const DriveState&) { ++changes; });
    ReadStatus(drive);
    ReadTimeStatus(drive);
    EXPECT_EQ(changes, 0);
    ASSERT_EQ(XDEV07_Logout(&drive, 0), 0);
    EXPECT_EQ(changes, 1);
}

// An unlocked state doesn't survive a power cut: with two passwords the drive comes back awaiting
// the first, just as after a logout. While the power is off, requests find no device.
TEST_F(SimDriveTest, PowerLossLocksAnUnlockedDrive) {
    auto& drive = Use(sim::MakeUnlockedDrive("S1", {kFirst, kSecond, 3}, kStart));
    drive.PowerOff();
    tovak::DeviceStatusRecord record;
    EXPECT_EQ(XDEV07_GetDeviceStatus(&drive, record.bytes.data(), 36, 0), platform::kStatusNoDevice);
    drive.PowerOn();
    EXPECT_EQ(SecurityState(), tovak::kStateLockedFirstStage);
}

}  // namespace

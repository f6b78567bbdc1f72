// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "disk/VolumeRelease.h"
#include "platform/headless/VirtualClock.h"
#include "platform/linux/ProcMountTable.h"
#include "sim/SimDrive.h"
#include "support/FakeDiskOperations.h"
#include "support/MapHolders.h"
#include "support/TempDir.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::FakeDiskOperations;
using testing_support::MapHolders;

// The real mount-table reader on a mounts file of the test's own, which a release that succeeds edits as the
// kernel's table changes: the device's line goes.
class UnmountVolumeTest : public testing::Test {
public:
    // The fake edits the same file that the mount table reads, so the next look at the table sees
    // what a release did. No mounts file is written here: a test that doesn't call Mount starts
    // with a table that cannot be read.
    UnmountVolumeTest() { disks.FollowMountsFile(folder / "mounts"); }

    // Replaces the whole file, so Mount({}) leaves a readable table with just the root line, which
    // is not the same as no table. It is public because the fakes declared inside the tests call
    // it through a reference to this class.
    void Mount(const std::vector<std::string>& devices) {
        std::ofstream file(folder / "mounts");
        file << "/dev/vda1 / ext4 rw 0 0\n";
        for (const auto& device : devices) {
            // The devices share one mount point, written with the table's escape for a blank;
            // failures are expected to give it back as "A VOLUME".
            file << device << " /media/owner/A\\040VOLUME vfat rw 0 0\n";
        }
    }

protected:
    // Runs the release with the fixture's own fakes. Tests that need a special disk service call
    // disk::UnmountVolume directly and pass theirs in place of disks.
    bool Release(const std::vector<std::string>& names, bool eject, disk::ReleaseFailure* failure = nullptr) {
        return disk::UnmountVolume(names, eject, mounts, holders, disks, failure);
    }

    // Stays ahead of mounts, whose initializer builds its path from this folder.
    testing_support::TempDir folder;
    platform::ProcMountTable mounts{folder / "mounts"};
    MapHolders holders;
    FakeDiskOperations disks;
};

// Being asked for no names, or for names that the table doesn't list, is a success and not a
// failure.
TEST_F(UnmountVolumeTest, NothingMountedRunsNothing) {
    Mount({"/dev/sdb1"});
    EXPECT_TRUE(Release({}, true));
    EXPECT_TRUE(Release({"sdc", "sdc1"}, false));
    EXPECT_THAT(disks.Calls(), IsEmpty());
}

// The table lists sdc1 first but the calls start with sdb1, so the order comes from the names
// given. The whole disks sdb and sdc have no line of their own and get no call.
TEST_F(UnmountVolumeTest, EjectsOrUnmountsTheMountedNamesInListOrder) {
    Mount({"/dev/sdc1", "/dev/sdb1"});
    EXPECT_TRUE(Release({"sdb", "sdb1", "sdc", "sdc1"}, true));
    EXPECT_THAT(disks.Calls(), ElementsAre("eject sdb1", "eject sdc1"));
    Mount({"/dev/sdb1"});
    EXPECT_TRUE(Release({"sdb1"}, false));
    // The call list still holds the two ejects from before, so only its last entry is looked at.
    EXPECT_EQ(disks.Calls().back(), "unmount sdb1");
}

TEST_F(UnmountVolumeTest, AFailureDoesNotStopTheOthersAndTheFirstIsKept) {
    Mount({"/dev/sdb1", "/dev/sdc1"});
    // The one queued result is used up by the first call, for sdb1; the call for sdc1 then
    // succeeds. An error such as this one is not tried again: sdb1 gets a single call.
    disks.QueueResult(platform::DiskResult::Failure("org.freedesktop.UDisks2.Error.DeviceBusy", "target is busy"));
    disk::ReleaseFailure failure;
    EXPECT_FALSE(Release({"sdb1", "sdc1"}, false, &failure));
    EXPECT_THAT(disks.Calls(), ElementsAre("unmount sdb1", "unmount sdc1"));
    EXPECT_EQ(failure.bsdName, "sdb1");
    EXPECT_EQ(failure.result.errorName, "org.freedesktop.UDisks2.Error.DeviceBusy");
}

// A comparison by prefix would take sdb10 for sdb1, and one that ignores case would take SDB1 for
// it.
TEST_F(UnmountVolumeTest, DevicesAreMatchedExactlyAndCaseSensitively) {
    Mount({"/dev/SDB1", "/dev/sdb10"});
    EXPECT_TRUE(Release({"sdb1"}, false));
    EXPECT_THAT(disks.Calls(), IsEmpty());
}

TEST_F(UnmountVolumeTest, TheTableIsReadAfreshForEachName) {
    Mount({"/dev/sdb1", "/dev/sdb2"});
    // Releasing the first volume takes the second with it, as ejecting a disk does to its partitions.
    struct EjectingAll : FakeDiskOperations {
        explicit EjectingAll(UnmountVolumeTest& test) : test_(test) {}
        platform::DiskResult Eject(const std::string& name) override {
            // This fake was given no mounts file to follow, so it changes the table itself. Both
            // lines go during the first eject; a release working from a table read once at the
            // start would go on to eject sdb2.
            test_.Mount({});
            return FakeDiskOperations::Eject(name);
        }
        UnmountVolumeTest& test_;
    } ejectingAll(*this);
    EXPECT_TRUE(disk::UnmountVolume({"sdb1", "sdb2"}, true, mounts, holders, ejectingAll, nullptr));
    EXPECT_THAT(ejectingAll.Calls(), ElementsAre("eject sdb1"));
}

// Mount is not called, so there is no mounts file. The failure names sdb, the first name asked
// for, and dm-0 is left alone: the table is checked before holders are released.
TEST_F(UnmountVolumeTest, AMountTableThatCannotBeReadFailsBeforeAnythingIsReleased) {
    holders.holders["sdb1"] = std::vector<std::string>{"dm-0"};
    disk::ReleaseFailure failure;
    EXPECT_FALSE(Release({"sdb", "sdb1"}, true, &failure));
    EXPECT_THAT(disks.Calls(), IsEmpty());
    EXPECT_EQ(failure.cause, disk::ReleaseFailure::Cause::kMountTableUnreadable);
    EXPECT_EQ(failure.bsdName, "sdb");
    // Nothing to release needs no table.
    EXPECT_TRUE(Release({}, true));
}

TEST_F(UnmountVolumeTest, AMountTableThatBecomesUnreadableStopsTheRelease) {
    Mount({"/dev/sdb1", "/dev/sdc1"});
    struct LosingTheTable : FakeDiskOperations {
        explicit LosingTheTable(const std::filesystem::path& mounts) : mounts_(mounts) {}
        platform::DiskResult Eject(const std::string& name) override {
            // The table is there for the first look and gone when the release checks whether sdb1
            // has left it. From then on nothing is known about sdc1 either, so it is not tried.
            std::filesystem::remove(mounts_);
            return FakeDiskOperations::Eject(name);
        }
        std::filesystem::path mounts_;
    } losingTheTable(folder / "mounts");
    disk::ReleaseFailure failure;
    EXPECT_FALSE(disk::UnmountVolume({"sdb1", "sdc1"}, true, mounts, holders, losingTheTable, &failure));
    EXPECT_THAT(losingTheTable.Calls(), ElementsAre("eject sdb1"));
    EXPECT_EQ(failure.cause, disk::ReleaseFailure::Cause::kMountTableUnreadable);
    // Whether the volume just released has gone is not known either.
    EXPECT_EQ(failure.bsdName, "sdb1");
}

// A release that leaves the device in the table (the service took off one mount point of several, or it does
// not know of the mount) is tried again, then the mount point that stays is named.
TEST_F(UnmountVolumeTest, AVolumeTheTableStillListsIsReleasedAgainThenNamed) {
    Mount({"/dev/sdb1", "/dev/sdc1"});
    // Without a mounts file to follow, its calls report success while the table stays as it was.
    FakeDiskOperations leavingTheTable;
    disk::ReleaseFailure failure;
    EXPECT_FALSE(disk::UnmountVolume({"sdb1", "sdc1"}, true, mounts, holders, leavingTheTable, &failure));
    // Each volume gets three tries: the eject that was asked for, then two plain unmounts. sdb1
    // staying mounted doesn't keep sdc1 from its turn, but the failure reported remains that of
    // sdb1.
    EXPECT_THAT(
        leavingTheTable.Calls(),
        ElementsAre("eject sdb1", "unmount sdb1", "unmount sdb1", "eject sdc1", "unmount sdc1", "unmount sdc1"));
    EXPECT_EQ(failure.cause, disk::ReleaseFailure::Cause::kStillMounted);
    EXPECT_EQ(failure.bsdName, "sdb1");
    EXPECT_EQ(failure.mountPoint, "/media/owner/A VOLUME");
}

// "Not mounted" from the service: done when the table, read again, agrees; the mount point is named if not.
TEST_F(UnmountVolumeTest, NotMountedFromTheServiceCountsAsReleasedOnlyWhenTheTableAgrees) {
    struct GoneMeanwhile : FakeDiskOperations {
        GoneMeanwhile(UnmountVolumeTest& test, bool gone) : test_(test), gone_(gone) {}
        platform::DiskResult Unmount(const std::string& name) override {
            // Called just to record the name; its result is dropped in favour of the "not mounted"
            // answer below.
            FakeDiskOperations::Unmount(name);
            if (gone_) {
                test_.Mount({});
            }
            return platform::DiskResult::Failure(platform::kDiskErrorNotMounted, "Device `/dev/sdb1' is not mounted");
        }
        UnmountVolumeTest& test_;
        bool gone_;
    };
    for (const bool gone : {true, false}) {
        SCOPED_TRACE(gone ? "gone" : "still listed");
        Mount({"/dev/sdb1"});
        GoneMeanwhile service(*this, gone);
        disk::ReleaseFailure failure;
        EXPECT_EQ(disk::UnmountVolume({"sdb1"}, false, mounts, holders, service, &failure), gone);
        // One call in both rounds: unlike a success that leaves the line in the table, a "not
        // mounted" answer is not followed by further tries.
        EXPECT_THAT(service.Calls(), ElementsAre("unmount sdb1"));
        if (!gone) {
            EXPECT_EQ(failure.cause, disk::ReleaseFailure::Cause::kStillMounted);
            EXPECT_EQ(failure.mountPoint, "/media/owner/A VOLUME");
            EXPECT_EQ(failure.result.errorName, platform::kDiskErrorNotMounted);
        }
    }
}

// sdb1 holds an encrypted container (dm-0) with a logical volume (dm-1) in it; the volume group spans sdb2
// too. Nothing of the holders is in the mount table: they are released whether or not it lists them.
TEST_F(UnmountVolumeTest, HoldersAreReleasedOutermostFirstAndEachOnceBeforeTheirDevice) {
    // Only sdb2 is mounted. Going down from sdb1 leads to dm-0 and then dm-1, released in reverse:
    // dm-1, then dm-0. sdb1 itself needs no eject. Under sdb2, dm-1 comes up again but is already
    // done, so the eject of sdb2 follows at once.
    Mount({"/dev/sdb2"});
    holders.holders["sdb1"] = std::vector<std::string>{"dm-0"};
    holders.holders["dm-0"] = std::vector<std::string>{"dm-1"};
    holders.holders["sdb2"] = std::vector<std::string>{"dm-1"};
    EXPECT_TRUE(Release({"sdb", "sdb1", "sdb2"}, true));
    EXPECT_THAT(disks.Calls(), ElementsAre("release dm-1", "release dm-0", "eject sdb2"));
}

TEST_F(UnmountVolumeTest, AHolderThatStaysOpenKeepsItsDeviceAndThoseBelowItButNotTheOthers) {
    Mount({"/dev/sdb1", "/dev/sdc1"});
    holders.holders["sdb1"] = std::vector<std::string>{"dm-0"};
    holders.holders["dm-0"] = std::vector<std::string>{"dm-1"};
    // The queued failure meets the first call, the release of dm-1. What it sits on, dm-0 and then
    // sdb1, is skipped, because neither can be let go while dm-1 is open. sdc1 shares nothing with
    // them and is still unmounted.
    disks.QueueResult(platform::DiskResult::Failure("org.freedesktop.UDisks2.Error.DeviceBusy", "target is busy"));
    disk::ReleaseFailure failure;
    EXPECT_FALSE(Release({"sdb1", "sdc1"}, false, &failure));
    EXPECT_THAT(disks.Calls(), ElementsAre("release dm-1", "unmount sdc1"));
    EXPECT_EQ(failure.cause, disk::ReleaseFailure::Cause::kDiskService);
    EXPECT_EQ(failure.bsdName, "dm-1");
    EXPECT_EQ(failure.result.errorMessage, "target is busy");
}

TEST_F(UnmountVolumeTest, HoldersThatCannotBeReadKeepTheirDevice) {
    struct Case {
        const char* name;
        // No value means that the holders could not be read, which is not the same as a device
        // missing from the map: that one simply has none.
        std::map<std::string, std::optional<std::vector<std::string>>> holders;
        const char* unreadable;
    };
    const Case cases[] = {
        {"the device's own", {{"sdb1", std::nullopt}}, "sdb1"},
        {"a holder's", {{"sdb1", std::vector<std::string>{"dm-0"}}, {"dm-0", std::nullopt}}, "dm-0"},
        // A damaged tree that loops is given up when it gets deeper than the kernel ever stacks devices.
        {"a loop", {{"sdb1", std::vector<std::string>{"dm-0"}}, {"dm-0", std::vector<std::string>{"sdb1"}}}, "dm-0"},
    };
    Mount({"/dev/sdb1"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        holders.holders = c.holders;
        disk::ReleaseFailure failure;
        EXPECT_FALSE(Release({"sdb1"}, true, &failure));
        // The fake is shared by the rounds and keeps its calls, so this also covers the rounds
        // before. sdb1 is mounted in all of them and still not ejected, since something unknown
        // may be using it.
        EXPECT_THAT(disks.Calls(), IsEmpty());
        EXPECT_EQ(failure.cause, disk::ReleaseFailure::Cause::kHoldersUnreadable);
        EXPECT_EQ(failure.bsdName, c.unreadable);
    }
}

class SpinUpTest : public testing::Test {
protected:
    // Stays ahead of drive, which is built with it. The same clock is handed to the wait, so the
    // pauses can be counted afterwards.
    platform::VirtualClock clock{1772701665};
    sim::SimDrive drive{sim::MakeBlankDrive("TVK0001"), clock};
};

TEST_F(SpinUpTest, AReadyDriveAnswersAtOnceWithoutAPause) {
    const auto result = disk::WaitForMediaReady(&drive, clock);
    EXPECT_EQ(result.outcome, disk::SpinUpOutcome::kReady);
    EXPECT_THAT(clock.Sleeps(), IsEmpty());
    ASSERT_EQ(drive.RequestLog().size(), 1u);
    // Pins the exact request, so a change to what is sent to the drive shows up here.
    EXPECT_EQ(drive.RequestLog()[0].setup, (platform::ControlSetup{0xC0, 0xC0, 1, 0, 36}));
}

TEST_F(SpinUpTest, ADriveThatNeverGetsReadyIsPolledTenTimesWithNinePauses) {
    drive.SetNeverReady(true);
    const auto result = disk::WaitForMediaReady(&drive, clock);
    EXPECT_EQ(result.outcome, disk::SpinUpOutcome::kNeverReady);
    EXPECT_EQ(drive.RequestLog().size(), 10u);
    // Pauses lie between polls: ten polls have nine gaps, and there is no pause after the last,
    // when nothing is left to wait for.
    EXPECT_EQ(clock.Sleeps(), std::vector<int>(9, 1));
}

TEST_F(SpinUpTest, ADriveThatSpinsUpIsWaitedFor) {
    // Polls 1 to 3 find the drive not ready, each followed by a pause, and poll 4 succeeds: four
    // requests, three pauses.
    drive.MutableState().mediaNotReadyReads = 3;
    EXPECT_EQ(disk::WaitForMediaReady(&drive, clock).outcome, disk::SpinUpOutcome::kReady);
    EXPECT_EQ(drive.RequestLog().size(), 4u);
    EXPECT_EQ(clock.Sleeps().size(), 3u);
}

TEST_F(SpinUpTest, AFailedReadStopsTheWaitWithItsStatus) {
    for (const auto status : {platform::kStatusStall, platform::kStatusShortRead, platform::kStatusNoDevice}) {
        SCOPED_TRACE(status);
        // A new drive for each status, as the failure is set for its third request and the log is
        // counted from its first. The clock is shared and gathers pauses from all rounds, so they
        // are not checked here.
        sim::SimDrive spinning{sim::MakeBlankDrive("TVK0001"), clock};
        // Keeps the first two polls from ending the wait, so that the third one, which fails, is
        // reached.
        spinning.SetNeverReady(true);
        spinning.FailRequest(3, {status, std::nullopt});
        const auto result = disk::WaitForMediaReady(&spinning, clock);
        EXPECT_EQ(result.outcome, disk::SpinUpOutcome::kStatusReadFailed);
        EXPECT_EQ(result.status, status);
        EXPECT_EQ(spinning.RequestLog().size(), 3u);
    }
}

// A drive busy spinning up may let a poll run out of time: that poll counts as "not ready yet".
TEST_F(SpinUpTest, APollThatRunsOutOfTimeIsNotReadyYet) {
    // Requests are counted from 1. The first two time out and the third finds the drive ready,
    // with a pause after each timeout.
    drive.FailRequest(1, {platform::kStatusTimeout, std::nullopt});
    drive.FailRequest(2, {platform::kStatusTimeout, std::nullopt});
    EXPECT_EQ(disk::WaitForMediaReady(&drive, clock).outcome, disk::SpinUpOutcome::kReady);
    EXPECT_EQ(drive.RequestLog().size(), 3u);
    EXPECT_EQ(clock.Sleeps(), std::vector<int>(2, 1));
}

TEST_F(SpinUpTest, ADriveWhosePollsAllRunOutOfTimeNeverGetsReady) {
    // The drive itself is ready, so the timeouts alone use up the polls. The outcome must be
    // kNeverReady and not kStatusReadFailed, which is kept for the other failures.
    for (std::uint64_t request = 1; request <= disk::kSpinUpPolls; ++request) {
        drive.FailRequest(request, {platform::kStatusTimeout, std::nullopt});
    }
    EXPECT_EQ(disk::WaitForMediaReady(&drive, clock).outcome, disk::SpinUpOutcome::kNeverReady);
    // Written as a number and not as kSpinUpPolls, so that changing the constant fails the test.
    EXPECT_EQ(drive.RequestLog().size(), 10u);
    EXPECT_EQ(clock.Sleeps(), std::vector<int>(9, 1));
}

// Only 0x80 and 0xFF in the status record's media state mean ready.
TEST(MediaState, OnlyTheTwoReadyValuesAreReady) {
    // The neighbours 0x7F, 0x81 and 0xFE rule out a range check, and a test of the top bit alone
    // would wrongly accept 0x81 and 0xFE.
    const struct {
        std::uint8_t state;
        bool ready;
    } cases[] = {{0x80, true}, {0xFF, true}, {0x00, false}, {0x7F, false}, {0x81, false}, {0xFE, false}, {0x08, false}};
    for (const auto& c : cases) {
        tovak::DeviceStatusRecord record;
        record.bytes[7] = c.state;
        EXPECT_EQ(record.MediaReady(), c.ready) << int{c.state};
    }
}

// The search looks for type 0x40 among the entries that the table's length counts. In the first
// case it is the second of three entries, at index 1, so the number is 2; with two such entries
// the earlier one wins.
TEST(SecureAreaDiskNumber, IsTheFirstSecureEntryCountedFromOne) {
    const struct {
        std::vector<std::uint8_t> types;
        // For three entries the computed length is 10 + 20 x 3 = 70. The 30 given below is 10 + 20
        // x 1, so the secure entry in second place lies outside it and is not found.
        std::uint16_t dataLength;  // 0: 10 + 20 x entries
        std::int32_t expected;
    } cases[] = {
        {{0x00, 0x40, 0x00}, 0, 2},
        {{0x40, 0x40}, 0, 1},
        {{0x00, 0x00}, 0, -7},       // none: the caller's value stays
        {{0x00, 0x40}, 30, -7},      // the length counts one entry only
        {{0x00, 0x00}, 0xFFFF, -7},  // a length past the table reads no further than it
    };
    for (const auto& c : cases) {
        tovak::AreaInfosRecord table;
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            table.Entry(i).SetAreaType(c.types[i]);
        }
        // The length stands in the table's first two bytes, high byte first.
        tovak::WriteBigEndian16(
            &table.bytes[0], c.dataLength != 0 ? c.dataLength : static_cast<std::uint16_t>(10 + 20 * c.types.size()));
        // A value that counting from one cannot give, so an untouched number can be told from a
        // found one.
        std::int32_t number = -7;
        disk::FindSecureAreaDiskNumber(table, number);
        EXPECT_EQ(number, c.expected) << c.dataLength;
    }
}

}  // namespace

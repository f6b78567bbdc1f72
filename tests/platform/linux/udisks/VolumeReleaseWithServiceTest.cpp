// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "disk/ToolPartition.h"
#include "disk/VolumeRelease.h"
#include "platform/linux/ProcMountTable.h"
#include "support/MapHolders.h"
#include "support/TempDir.h"
#include "support/udisks/ServiceFixture.h"

namespace udisks_test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;
using testing_support::MapHolders;

// The disk layer on the disk operations and the fake service, whose mount points the mounts file that the
// layer reads follows, as the kernel's table follows the real service's.
class ReleaseWithServiceTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        fake_.KeepMountsFile(folder_ / "mounts");
        AddDataDisk(true);
    }

    bool Release(const std::vector<std::string>& names, bool eject) {
        return disk::UnmountVolume(names, eject, mounts_, holders_, *operations_, &failure_);
    }

    std::vector<std::string> MountedFrom() const {
        const auto table = mounts_.MountedFileSystems();
        std::vector<std::string> devices;
        for (const auto& entry : table ? *table : std::vector<platform::MountedFileSystem>{}) {
            devices.push_back(entry.mountedFrom);
        }
        return devices;
    }

    const std::vector<std::string> kDataDisk{"sdb", "sdb1", "sdb2", "sdb3"};
    testing_support::TempDir folder_;
    platform::ProcMountTable mounts_{folder_ / "mounts"};
    MapHolders holders_;
    disk::ReleaseFailure failure_;
};

TEST_F(ReleaseWithServiceTest, AVolumeMountedTwiceIsReleasedWhole) {
    fake_.AddMountPoint(sdb1_, QStringLiteral("/home/owner/bound"));
    for (const bool eject : {false, true}) {
        SCOPED_TRACE(eject ? "eject" : "unmount");
        fake_.AddMountPoint(sdb1_, QStringLiteral("/media/owner/DATA1"));

        EXPECT_TRUE(Release(kDataDisk, eject)) << failure_.bsdName << ": " << failure_.result.errorMessage;
        EXPECT_THAT(MountedFrom(), Not(Contains("/dev/sdb1")));
        EXPECT_THAT(MountedFrom(), Not(Contains("/dev/sdb2")));
    }
}

// A mount that the service does not know of (it was made past it) is still a mount of the drive's volume.
TEST_F(ReleaseWithServiceTest, AMountThatStaysFailsTheReleaseAndIsNamed) {
    fake_.AddUnknownMount(QStringLiteral("/dev/sdb3"), QStringLiteral("/mnt/by hand"), false);

    EXPECT_FALSE(Release(kDataDisk, false));
    EXPECT_EQ(failure_.cause, disk::ReleaseFailure::Cause::kStillMounted);
    EXPECT_EQ(failure_.bsdName, "sdb3");
    EXPECT_EQ(failure_.mountPoint, "/mnt/by hand");
    // The others were released all the same.
    EXPECT_THAT(MountedFrom(), Not(Contains("/dev/sdb1")));
}

// The table listed a volume that went just before the service was asked: it answers "not mounted".
TEST_F(ReleaseWithServiceTest, AVolumeGoneSinceTheTableWasReadIsReleased) {
    fake_.AddUnknownMount(QStringLiteral("/dev/sdb3"), QStringLiteral("/media/owner/GONE"), true);

    EXPECT_TRUE(Release({"sdb3"}, false)) << failure_.bsdName << ": " << failure_.result.errorMessage;
    EXPECT_THAT(MountedFrom(), Not(Contains("/dev/sdb3")));
}

// Who uses a volume, as the test says, and what it was asked.
class ListedUsers : public platform::VolumeUsers {
public:
    std::vector<platform::VolumeUser> ProgramsUsing(const std::string& mountPoint,
                                                    const std::string& devicePath) const override {
        asked.emplace_back(mountPoint, devicePath);
        return users;
    }

    std::vector<platform::VolumeUser> users{{4242, "bash"}};
    mutable std::vector<std::pair<std::string, std::string>> asked;
};

// An unlocked container on sdb2 (dm-0) whose file system is mounted.
class BusyWithServiceTest : public ReleaseWithServiceTest {
protected:
    void SetUp() override {
        ReleaseWithServiceTest::SetUp();
        cleartext_ = fake_.AddUnlockedContainer(sdb2_, QStringLiteral("dm-0"));
        fake_.AddFilesystem(sdb2_, QString());
        fake_.AddFilesystem(cleartext_, QStringLiteral("/media/owner/SECRET"));
        holders_.holders["sdb2"] = {"dm-0"};
    }

    bool ReleaseNamingUsers() {
        return disk::UnmountVolume(kDataDisk, false, mounts_, holders_, *operations_, &failure_, &users_);
    }

    QString cleartext_;
    ListedUsers users_;
};

TEST_F(BusyWithServiceTest, AVolumeInUseIsNamedByItsMountPointWithTheProgramsThatUseIt) {
    fake_.SetMountBusy(cleartext_, true);

    EXPECT_FALSE(ReleaseNamingUsers());
    EXPECT_EQ(failure_.bsdName, "dm-0");
    EXPECT_EQ(failure_.result.errorMessage, "Error unmounting /dev/dm-0: target is busy");
    EXPECT_EQ(failure_.mountPoint, "/media/owner/SECRET");
    EXPECT_THAT(users_.asked, ElementsAre(std::pair<std::string, std::string>("/media/owner/SECRET", "/dev/dm-0")));
    EXPECT_EQ(failure_.programs, users_.users);
}

// The service fails slowly, with the tool's raw text, to lock a container whose clear text is held open;
// once it is let go, the release goes through.
TEST_F(BusyWithServiceTest, AClearTextHeldOpenIsNamedWithTheProgramsThatHoldItAndReleasedLater) {
    fake_.SetHeldOpen(cleartext_, true);

    EXPECT_FALSE(ReleaseNamingUsers());
    EXPECT_EQ(failure_.bsdName, "dm-0");
    EXPECT_EQ(failure_.result.errorName, "org.freedesktop.UDisks2.Error.Failed");
    EXPECT_EQ(failure_.result.errorMessage,
              "Error locking /dev/dm-0 (/dev/sdb2): Failed to deactivate device: Device or resource busy");
    EXPECT_EQ(failure_.mountPoint, "");
    EXPECT_THAT(users_.asked, ElementsAre(std::pair<std::string, std::string>("", "/dev/dm-0")));

    fake_.SetHeldOpen(cleartext_, false);
    EXPECT_TRUE(ReleaseNamingUsers()) << failure_.bsdName << ": " << failure_.result.errorMessage;
    EXPECT_FALSE(fake_.Exists(cleartext_));
}

// The real service takes up to 8 s to fail a lock or a deactivation; the time-outs, scaled down a hundred
// times with it, still wait for its answer.
TEST_F(BusyWithServiceTest, TheTimeOutsOutlastTheServicesSlowFailures) {
    const platform::UDisks2Timeouts usual;
    platform::UDisks2Operations scaled(RunLoopUntil,
                                       [this] { return bus_.Connect(QStringLiteral("scaled")); },
                                       {usual.format / 100, usual.other / 100, usual.lvmScan / 100});
    fake_.SetSlowFailureDelay(std::chrono::milliseconds(8'000 / 100));
    fake_.SetHeldOpen(cleartext_, true);

    EXPECT_FALSE(disk::UnmountVolume(kDataDisk, false, mounts_, holders_, scaled, &failure_));
    EXPECT_EQ(failure_.result.errorName, "org.freedesktop.UDisks2.Error.Failed");
}

// A tool disk whose partition carries an unlocked container with its file system mounted, on a disk without
// a drive object (as a loop device is).
class FormatWithServiceTest : public ReleaseWithServiceTest {
protected:
    void SetUp() override {
        ReleaseWithServiceTest::SetUp();
        disk_ = fake_.AddBlockDevice(QStringLiteral("sdd"), QStringLiteral("/"));
        const QString partition = fake_.AddPartition(QStringLiteral("sdd1"), disk_);
        cleartext_ = fake_.AddUnlockedContainer(partition, QStringLiteral("dm-0"));
        fake_.AddFilesystem(cleartext_, QStringLiteral("/media/owner/OLD TOOL"));
        holders_.holders["sdd1"] = {"dm-0"};
    }

    platform::DiskResult Format() {
        return disk::FormatDrive("sdd", {"sdd", "sdd1"}, mounts_, holders_, *operations_, &failure_);
    }

    QString disk_;
    QString cleartext_;
};

TEST_F(FormatWithServiceTest, WhatIsBuiltOnTheToolDiskIsReleasedBeforeItIsErased) {
    const platform::DiskResult result = Format();

    EXPECT_TRUE(result.Succeeded()) << result.errorName << ": " << result.errorMessage;
    EXPECT_FALSE(fake_.Exists(cleartext_));
    EXPECT_TRUE(fake_.IsMounted(QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdd1")));
}

TEST_F(FormatWithServiceTest, AToolDiskWhoseHolderStaysOpenIsNotErased) {
    fake_.SetHeldOpen(cleartext_, true);

    EXPECT_EQ(Format().errorName, platform::kDiskErrorToolDiskInUse);
    EXPECT_EQ(failure_.bsdName, "dm-0");
    EXPECT_TRUE(fake_.Exists(cleartext_));
    EXPECT_TRUE(fake_.HasPartitionTable(disk_));
    for (const auto& call : fake_.CallSummary()) {
        EXPECT_NE(call, "Block.Format sdd");
    }
}

}  // namespace
}  // namespace udisks_test

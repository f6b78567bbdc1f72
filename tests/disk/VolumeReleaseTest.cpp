#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "disk/VolumeRelease.h"
#include "platform/headless/VirtualClock.h"
#include "platform/linux/ProcMountTable.h"
#include "sim/SimDrive.h"
#include "support/FakeDiskOperations.h"
#include "support/TempDir.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::FakeDiskOperations;

// The real mount-table reader on a mounts file of the test's own.
class UnmountVolumeTest : public testing::Test {
public:
    void Mount(const std::vector<std::string>& devices) {
        std::ofstream file(folder / "mounts");
        file << "/dev/vda1 / ext4 rw 0 0\n";
        for (const auto& device : devices) {
            file << device << " /media/owner/A\\040VOLUME vfat rw 0 0\n";
        }
    }

protected:
    bool Release(const std::vector<std::string>& names, bool eject, disk::ReleaseFailure* failure = nullptr) {
        return disk::UnmountVolume(names, eject, mounts, disks, failure);
    }

    testing_support::TempDir folder;
    platform::ProcMountTable mounts{folder / "mounts"};
    FakeDiskOperations disks;
};

TEST_F(UnmountVolumeTest, NothingMountedRunsNothing) {
    Mount({"/dev/sdb1"});
    EXPECT_TRUE(Release({}, true));
    EXPECT_TRUE(Release({"sdc", "sdc1"}, false));
    EXPECT_THAT(disks.Calls(), IsEmpty());
}

TEST_F(UnmountVolumeTest, EjectsOrUnmountsTheMountedNamesInListOrder) {
    Mount({"/dev/sdc1", "/dev/sdb1"});
    EXPECT_TRUE(Release({"sdb", "sdb1", "sdc", "sdc1"}, true));
    EXPECT_THAT(disks.Calls(), ElementsAre("eject sdb1", "eject sdc1"));
    EXPECT_TRUE(Release({"sdb1"}, false));
    EXPECT_EQ(disks.Calls().back(), "unmount sdb1");
}

TEST_F(UnmountVolumeTest, AFailureDoesNotStopTheOthersAndTheFirstIsKept) {
    Mount({"/dev/sdb1", "/dev/sdc1"});
    disks.QueueResult(platform::DiskResult::Failure("org.freedesktop.UDisks2.Error.DeviceBusy", "target is busy"));
    disk::ReleaseFailure failure;
    EXPECT_FALSE(Release({"sdb1", "sdc1"}, false, &failure));
    EXPECT_THAT(disks.Calls(), ElementsAre("unmount sdb1", "unmount sdc1"));
    EXPECT_EQ(failure.bsdName, "sdb1");
    EXPECT_EQ(failure.result.errorName, "org.freedesktop.UDisks2.Error.DeviceBusy");
}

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
            test_.Mount({});
            return FakeDiskOperations::Eject(name);
        }
        UnmountVolumeTest& test_;
    } ejectingAll(*this);
    EXPECT_TRUE(disk::UnmountVolume({"sdb1", "sdb2"}, true, mounts, ejectingAll, nullptr));
    EXPECT_THAT(ejectingAll.Calls(), ElementsAre("eject sdb1"));
}

class SpinUpTest : public testing::Test {
protected:
    platform::VirtualClock clock{1772701665};
    sim::SimDrive drive{sim::MakeBlankDrive("TVK0001"), clock};
};

TEST_F(SpinUpTest, AReadyDriveAnswersAtOnceWithoutAPause) {
    const auto result = disk::WaitForMediaReady(&drive, clock);
    EXPECT_EQ(result.outcome, disk::SpinUpOutcome::kReady);
    EXPECT_THAT(clock.Sleeps(), IsEmpty());
    ASSERT_EQ(drive.RequestLog().size(), 1u);
    EXPECT_EQ(drive.RequestLog()[0].setup, (platform::ControlSetup{0xC0, 0xC0, 1, 0, 36}));
}

TEST_F(SpinUpTest, ADriveThatNeverGetsReadyIsPolledTenTimesWithNinePauses) {
    drive.SetNeverReady(true);
    const auto result = disk::WaitForMediaReady(&drive, clock);
    EXPECT_EQ(result.outcome, disk::SpinUpOutcome::kNeverReady);
    EXPECT_EQ(drive.RequestLog().size(), 10u);
    EXPECT_EQ(clock.Sleeps(), std::vector<int>(9, 1));
}

TEST_F(SpinUpTest, ADriveThatSpinsUpIsWaitedFor) {
    drive.MutableState().mediaNotReadyReads = 3;
    EXPECT_EQ(disk::WaitForMediaReady(&drive, clock).outcome, disk::SpinUpOutcome::kReady);
    EXPECT_EQ(drive.RequestLog().size(), 4u);
    EXPECT_EQ(clock.Sleeps().size(), 3u);
}

TEST_F(SpinUpTest, AFailedReadStopsTheWaitWithItsStatus) {
    drive.SetNeverReady(true);
    drive.FailRequest(3, {platform::kStatusTimeout, std::nullopt});
    const auto result = disk::WaitForMediaReady(&drive, clock);
    EXPECT_EQ(result.outcome, disk::SpinUpOutcome::kStatusReadFailed);
    EXPECT_EQ(result.status, platform::kStatusTimeout);
    EXPECT_EQ(drive.RequestLog().size(), 3u);
}

TEST(SecureAreaDiskNumber, IsTheFirstSecureEntryCountedFromOne) {
    const struct {
        std::vector<std::uint8_t> types;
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
        tovak::WriteBigEndian16(
            &table.bytes[0], c.dataLength != 0 ? c.dataLength : static_cast<std::uint16_t>(10 + 20 * c.types.size()));
        std::int32_t number = -7;
        disk::FindSecureAreaDiskNumber(table, number);
        EXPECT_EQ(number, c.expected) << c.dataLength;
    }
}

}  // namespace

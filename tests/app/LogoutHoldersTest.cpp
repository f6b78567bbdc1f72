// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/TextFormat.h"
#include "device/TOVAKctrl.h"
#include "platform/linux/ProcMountTable.h"
#include "support/AppFixture.h"
#include "support/LogoutNotice.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testing_support::AppWorld;
using testing_support::BlockOf;
using testing_support::kAreaTableRead;
using testing_support::kLogoutRequest;

// Log-off through the application on the simulated host, where the secure area's partition (sdc1) may carry
// an encrypted container, a logical volume or a bare mapping whose file system is what the owner uses.
class LogoutHoldersTest : public testing::Test {
protected:
    // The observer copies the mount table when the logout request arrives, so a test can check the
    // order of events: a look at the table after the log-off would not show whether the release
    // came before the request. The log is cleared once the application has started, which leaves
    // only the log-off's own requests in it.
    LogoutHoldersTest() {
        drive_.SetRequestObserver([this](const sim::LoggedRequest& request) {
            if (request.setup.bRequest == tovak::kCmdLogout) {
                mountsAtLogout_ = MountedFrom();
            }
        });
        world_.App().showRealWindows = true;
        world_.App().ApplicationDidFinishLaunching();
        drive_.ClearRequestLog();
    }

    // Reads the mounts file anew on each call and keeps the order of the table, on which the
    // ElementsAre checks rely. It needs a readable table, since value() has nothing to give
    // otherwise.
    std::vector<std::string> MountedFrom() const {
        std::vector<std::string> devices;
        const auto table = platform::ProcMountTable(world_.MountsFile()).MountedFileSystems();
        // The table has a variable of its own because, before C++23, a range-for does not keep
        // alive a temporary that value() refers into.
        for (const auto& mount : table.value()) {
            devices.push_back(mount.mountedFrom);
        }
        return devices;
    }
    void ClickLogOff() { world_.Toolkit().FindWindow("UnlockingWindow")->Click("UnlockingLogOff"); }
    std::string UnmountNotice(const std::string& device, const std::string& reason) const {
        return testing_support::UnmountNotice(world_, device, reason);
    }
    void ExpectStillUnlockedWith(const std::string& notice) {
        testing_support::ExpectStillUnlockedWith(world_, drive_, notice);
    }

    // Must stay declared before drive_, whose initializer calls AddDrive() on it: members are
    // initialized in the order of their declaration.
    AppWorld world_{AppWorld::DiskService::kSimulatedHost};
    sim::SimDrive& drive_ =
        world_.AddDrive(sim::MakeUnlockedDrive("TVK0009", {BlockOf("pw"), std::nullopt, 0}, AppWorld::kStart));
    // Stays empty until a logout request arrives, which tells "no logout was sent" from "nothing
    // was mounted at the logout".
    std::optional<std::vector<std::string>> mountsAtLogout_;
};

class ClosableHolderTest : public LogoutHoldersTest, public testing::WithParamInterface<sim::HolderKind> {};

// Runs once for each kind of holder that the disk service can close. The file system must be gone
// by the time of the logout request, and the mapping itself by the end.
TEST_P(ClosableHolderTest, TheHoldersFileSystemIsReleasedBeforeTheDriveLocks) {
    const auto holder = world_.Host().AddHolder("sdc1", GetParam());
    ASSERT_EQ(holder, "dm-0");
    // Takes the holder's file system to be the last entry of the table; the assertion on
    // /dev/mapper/ stops the test if it is not.
    const std::string mapped = MountedFrom().back();
    ASSERT_THAT(mapped, HasSubstr("/dev/mapper/"));

    ClickLogOff();

    ASSERT_TRUE(mountsAtLogout_.has_value()) << "the drive got no logout request";
    EXPECT_THAT(*mountsAtLogout_, Not(Contains(mapped)));
    // The volumes of the drive's other two disks stay mounted: the log-off releases only what lies
    // on the secure area.
    EXPECT_THAT(*mountsAtLogout_, ElementsAre("/dev/sdb1", "/dev/sdd1"));
    EXPECT_THAT(AppWorld::Requests(drive_), ElementsAre(kAreaTableRead, kLogoutRequest));
    // Unmounting alone would leave dm-0 in place, so this shows that the container or logical
    // volume was closed too.
    EXPECT_FALSE(std::filesystem::exists(world_.Host().BlockClassFolder() / "dm-0"));
    EXPECT_EQ(drive_.State().securityState, tovak::kStateLockedFinalStage);
    EXPECT_TRUE(world_.Loop().QuitCalled());
}

INSTANTIATE_TEST_SUITE_P(Kinds,
                         ClosableHolderTest,
                         testing::Values(sim::HolderKind::kEncryptedContainer, sim::HolderKind::kLogicalVolume),
                         [](const testing::TestParamInfo<sim::HolderKind>& kind) {
                             // Whatever is not an encrypted container is named LogicalVolume here.
                             // A further kind in the list needs a name of its own, as GoogleTest
                             // does not accept two parameters with the same name.
                             return kind.param == sim::HolderKind::kEncryptedContainer ? "EncryptedContainer"
                                                                                       : "LogicalVolume";
                         });

// The kernel drops a mapping whose device has gone; the simulated host does the same.
TEST_F(LogoutHoldersTest, AHolderGoesWithTheSecureAreaWhenTheDriveLocksOnItsOwn) {
    world_.Host().AddHolder("sdc1", sim::HolderKind::kEncryptedContainer);
    drive_.MutableState().securityState = tovak::kStateLockedFinalStage;
    // The lock is written straight into the drive's state, with no request sent, so the host is
    // made to look at the drive again.
    world_.Host().Refresh();

    EXPECT_THAT(MountedFrom(), ElementsAre("/dev/sdb1", "/dev/sdd1"));
    EXPECT_FALSE(std::filesystem::exists(world_.Host().BlockClassFolder() / "dm-0"));
    // SetBusy() answers false for a device that the host no longer has, which is why the tests
    // that need a busy volume assert that it answers true.
    EXPECT_FALSE(world_.Host().SetBusy("dm-0", true));
}

TEST_F(LogoutHoldersTest, ABusyHoldersFileSystemKeepsTheDriveUnlockedAndIsNamed) {
    world_.Host().AddHolder("sdc1", sim::HolderKind::kEncryptedContainer);
    ASSERT_TRUE(world_.Host().SetBusy("dm-0", true));

    ClickLogOff();

    // Named by its mount point, which the owner knows, not by /dev/dm-0.
    ExpectStillUnlockedWith(UnmountNotice((world_.Host().VolumesFolder() / "luks-sdc1").string(),
                                          "Error unmounting /dev/mapper/luks-sdc1: target is busy"));
    // A failed release leaves the table as it was, with the container's file system still mounted
    // from its mapping.
    EXPECT_THAT(MountedFrom(), ElementsAre("/dev/sdb1", "/dev/sdd1", "/dev/mapper/luks-sdc1"));
}

TEST_F(LogoutHoldersTest, AMappingTheDiskServiceCannotCloseKeepsTheDriveUnlocked) {
    world_.Host().AddHolder("sdc1", sim::HolderKind::kPlainMapping);

    ClickLogOff();

    // The notice uses the kernel's name, dm-0, while the mount table lists the same mapping as
    // /dev/mapper/plain-sdc1.
    ExpectStillUnlockedWith(
        UnmountNotice("/dev/dm-0", "/dev/dm-0 is neither an unlocked encrypted container nor a logical volume"));
    EXPECT_THAT(MountedFrom(), Contains("/dev/mapper/plain-sdc1"));
}

TEST_F(LogoutHoldersTest, AnUnreadableMountTableKeepsTheDriveUnlocked) {
    // Removed only after the fixture has started the application, so the log-off is the step that
    // meets the missing table. MountedFrom() cannot be used from here on.
    std::filesystem::remove(world_.MountsFile());

    ClickLogOff();

    // The list of the secure area's devices starts with its whole disk.
    ExpectStillUnlockedWith(UnmountNotice("/dev/sdc", world_.Text("IDS_ERR_UNMOUNT_MOUNTS_UNREADABLE")));
}

// Without the list of holders the application cannot tell what still uses the partition, so it
// must not lock the drive. The notice names the partition sdc1, whose holders could not be read,
// and not the whole disk.
TEST_F(LogoutHoldersTest, HoldersThatCannotBeReadKeepTheDriveUnlocked) {
    world_.Host().AddHolder("sdc1", sim::HolderKind::kEncryptedContainer);
    const auto holders = world_.Host().BlockClassFolder() / "sdc1" / "holders";
    // A plain file in place of the folder makes listing it fail, even for a user whom folder
    // permissions do not stop, such as root.
    std::filesystem::remove_all(holders);
    std::ofstream(holders) << "";  // not a folder

    ClickLogOff();

    ExpectStillUnlockedWith(UnmountNotice("/dev/sdc1", world_.Text("IDS_ERR_UNMOUNT_HOLDERS_UNREADABLE")));
}

}  // namespace

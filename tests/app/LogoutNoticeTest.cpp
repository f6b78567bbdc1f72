// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "BuildConstants.h"
#include "app/TextFormat.h"
#include "sim/SysfsTree.h"
#include "support/AppFixture.h"
#include "support/LogoutNotice.h"

namespace {

using testing::ElementsAre;
using testing::StartsWith;
using testing_support::AppWorld;
using testing_support::BlockOf;
using testing_support::kAreaTableRead;

// Log-off of an unlocked drive whose secure area is sdc, with the recorded disk operations: what the notice
// says when the secure area's volume cannot be released.
class LogoutNoticeTest : public testing::Test {
protected:
    // Builds one USB device with three disks, of which sdc is the secure area. The tree and the
    // simulated drive are set up separately, so both are given the same serial number, TVK0009.
    LogoutNoticeTest() {
        const auto usb = tree_.AddUsbDevice(2, 1, build::kVendorId, build::kProductId, std::string("TVK0009"));
        tree_.AddUsbDisk(usb, 0, {"sdb", "ZOLMERA", "TOVAK DISK1", 1});
        sdc1_ = tree_.AddUsbDisk(usb, 1, {"sdc", "ZOLMERA", "TOVAK DISK2", 1}) / "sdc1";
        tree_.AddUsbDisk(usb, 2, {"sdd", "ZOLMERA", "TOVAK DISK3", 1});
    }

    // Replaces the whole file on each call, always with a root file system first. The stream
    // closes on return, so the lines are on disk before the log-off reads them.
    void Mount(const std::vector<std::string>& lines) {
        std::ofstream mounts(world_.MountsFile());
        mounts << "/dev/vda1 / ext4 rw 0 0\n";
        for (const auto& line : lines) {
            mounts << line << "\n";
        }
    }

    // The application starts here and not in the constructor, so that each test can first lay out
    // its mounts, processes and queued disk results.
    void LogOff() {
        world_.App().showRealWindows = true;
        world_.App().ApplicationDidFinishLaunching();
        drive_.ClearRequestLog();
        world_.Toolkit().FindWindow("UnlockingWindow")->Click("UnlockingLogOff");
    }

    std::string Notice(const std::string& device, const std::string& reason) const {
        return testing_support::UnmountNotice(world_, device, reason);
    }
    void ExpectStillUnlockedWith(const std::string& notice) {
        testing_support::ExpectStillUnlockedWith(world_, drive_, notice);
    }

    // tree_ and drive_ are both initialized from world_, so it has to be declared before them.
    AppWorld world_;
    sim::SysfsTree tree_{world_.SysfsRoot()};
    std::filesystem::path sdc1_;
    sim::SimDrive& drive_ =
        world_.AddDrive(sim::MakeUnlockedDrive("TVK0009", {BlockOf("pw"), std::nullopt, 0}, AppWorld::kStart));
};

// The service says "not mounted", and the table, read again, still lists the volume: a mount made past it.
TEST_F(LogoutNoticeTest, AVolumeThatStaysMountedIsNamedWithItsMountPoint) {
    // A mount table writes a space in a path as the octal escape \040. The notice must show it
    // decoded, as "/mnt/by hand".
    Mount({"/dev/sdc1 /mnt/by\\040hand vfat rw 0 0"});
    world_.Disks().QueueResult(
        platform::DiskResult::Failure(platform::kDiskErrorNotMounted, "Device `/dev/sdc1' is not mounted"));

    LogOff();

    ExpectStillUnlockedWith(
        Notice("/dev/sdc1", FormatText(world_.Text("IDS_ERR_UNMOUNT_STILL_MOUNTED"), {"/mnt/by hand"})));
}

// A volume in use is named by its mount point, with the programs of the owner that use it.
TEST_F(LogoutNoticeTest, ABusyVolumeIsNamedByItsMountPointWithTheProgramsThatUseIt) {
    Mount({"/dev/sdc1 /media/owner/TOVAK\\040DISK2 vfat rw 0 0"});
    // Lays out a process as /proc shows it: the folder name gives the id 4242, comm the program's
    // name and cwd a folder below the mount point. Together they become "bash (4242)" in the
    // notice. The link's target need not exist.
    const auto shell = world_.ProcFolder() / "4242";
    std::filesystem::create_directories(shell / "fd");
    std::ofstream(shell / "comm") << "bash\n";
    std::filesystem::create_symlink("/media/owner/TOVAK DISK2/letters", shell / "cwd");
    world_.Disks().QueueResult(platform::DiskResult::Failure("org.freedesktop.UDisks2.Error.DeviceBusy",
                                                             "Error unmounting /dev/sdc1: target is busy"));

    LogOff();

    // The programs follow the reason as a paragraph of their own, after a blank line.
    ExpectStillUnlockedWith(Notice("/media/owner/TOVAK DISK2", "Error unmounting /dev/sdc1: target is busy") + "\n\n" +
                            FormatText(world_.Text("IDS_ERR_UNMOUNT_USED_BY"), {"bash (4242)"}));
}

TEST_F(LogoutNoticeTest, ALogicalVolumeWithoutTheServicesLvmSupportSaysWhatToInstall) {
    // Device-mapper ids that start with "LVM-" belong to logical volumes. Nothing is mounted from
    // dm-0 here, yet the volume still has to be closed before the drive may lock.
    tree_.AddMappedDevice("dm-0", sdc1_, "vg0-data", "LVM-0123");
    world_.Disks().QueueResult(platform::DiskResult::Failure(platform::kDiskErrorNoLvmSupport, "no LVM support"));

    LogOff();

    // The error code selects the application's own advice, and the service's text "no LVM support"
    // does not appear as the reason.
    ExpectStillUnlockedWith(Notice("/dev/dm-0", world_.Text("IDS_ERR_UNMOUNT_NO_LVM_SUPPORT")));
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "device/TOVAKctrl.h"
#include "platform/linux/ProcMountTable.h"
#include "support/AppFixture.h"

namespace {

using platform::MountedFileSystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing_support::AppWorld;
using testing_support::BlockOf;

// The controller on the headless toolkit against a simulated drive and the simulated host: the disks it
// scans, the volumes it releases and the drive it logs off all come from the simulation.
class LogoutSimulatedHostTest : public testing::Test {
protected:
    // Keeps a copy of the mounts as they stand when the logout request arrives, to show that the
    // volume was released before it.
    LogoutSimulatedHostTest() {
        drive_.SetRequestObserver([this](const sim::LoggedRequest& request) {
            if (request.setup.bRequest == tovak::kCmdLogout) {
                mountsAtLogout_ = Mounts();
            }
        });
        world_.App().showRealWindows = true;
        world_.App().ApplicationDidFinishLaunching();
    }

    // A table that cannot be read counts as an empty list here, so a check that a volume is absent
    // would pass for it as well. The tests therefore compare the number of mounts or the full
    // list.
    std::vector<MountedFileSystem> Mounts() const {
        return platform::ProcMountTable(world_.MountsFile())
            .MountedFileSystems()
            .value_or(std::vector<MountedFileSystem>{});
    }
    std::vector<std::string> MountedFrom() const {
        std::vector<std::string> devices;
        for (const auto& mount : Mounts()) {
            devices.push_back(mount.mountedFrom);
        }
        return devices;
    }
    void ClickLogOff() { world_.Toolkit().FindWindow("UnlockingWindow")->Click("UnlockingLogOff"); }

    // Declared first because drive_ is created through it.
    AppWorld world_{AppWorld::DiskService::kSimulatedHost};
    sim::SimDrive& drive_ =
        world_.AddDrive(sim::MakeUnlockedDrive("TVK0009", {BlockOf("pw"), std::nullopt, 0}, AppWorld::kStart));
    // Empty as long as the drive has had no logout request.
    std::optional<std::vector<MountedFileSystem>> mountsAtLogout_;
};

TEST_F(LogoutSimulatedHostTest, LogOffEjectsTheSecureAreasVolumeBeforeTheDriveLocks) {
    // Shows that sdc1 is mounted to begin with; otherwise its absence later would prove nothing.
    ASSERT_THAT(MountedFrom(), ElementsAre("/dev/sdb1", "/dev/sdc1", "/dev/sdd1"));
    ClickLogOff();

    ASSERT_TRUE(mountsAtLogout_.has_value()) << "the drive got no logout request";
    // Of the three mounts at the start two are left when the logout arrives, so sdc1 was already
    // released by then.
    EXPECT_EQ(mountsAtLogout_->size(), 2u);
    EXPECT_THAT(MountedFrom(), ElementsAre("/dev/sdb1", "/dev/sdd1"));
    EXPECT_EQ(drive_.State().securityState, tovak::kStateLockedFinalStage);
    EXPECT_TRUE(world_.Loop().QuitCalled());
}

TEST_F(LogoutSimulatedHostTest, ABusySecureVolumeKeepsTheDriveUnlockedAndIsNamed) {
    // If the host did not know sdc1, the volume would not be busy and the log-off would have
    // nothing to stop it.
    ASSERT_TRUE(world_.Host().SetBusy("sdc1", true));
    ClickLogOff();

    ASSERT_EQ(world_.AlertMessages().size(), 1u);
    EXPECT_THAT(world_.AlertMessages()[0], HasSubstr(world_.Text("IDS_ERR_UNMOUNT")));
    EXPECT_THAT(world_.AlertMessages()[0], HasSubstr("/dev/sdc1: target is busy"));
    // The application itself held back: no logout request reached the drive, so the drive did not
    // have to refuse one.
    EXPECT_FALSE(mountsAtLogout_.has_value());
    EXPECT_THAT(MountedFrom(), ElementsAre("/dev/sdb1", "/dev/sdc1", "/dev/sdd1"));
    EXPECT_EQ(drive_.State().securityState, tovak::kStateUnlocked);
}

}  // namespace

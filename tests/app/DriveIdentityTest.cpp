// SPDX-License-Identifier: GPL-3.0-or-later
// Which drive the flows act on and what they trust it for: two drives with one serial number, a serial
// number the kernel writes otherwise, short reads, a request that runs out of time, and the spin-up wait.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "BuildConstants.h"
#include "app/TextFormat.h"
#include "device/TOVAKctrl.h"
#include "support/AppFixture.h"
#include "support/SysfsFixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;
using testing_support::AppWorld;
using testing_support::BlockOf;
using testing_support::kAreaTableRead;
using testing_support::kLogoutRequest;
using testing_support::kSerialRead;
using testing_support::kStatusRead;
using testing_support::kTimeStatusRead;

sim::PasswordSetup OnePassword() {
    sim::PasswordSetup passwords;
    passwords.first = BlockOf("pw");
    return passwords;
}

// Unlocked drives with a normal, a secure and the tool area, each seen in the fixture tree where the simulated
// bus puts it (bus 2, one port each in attach order), their secure volumes mounted.
class DriveDisksTest : public testing::Test {
protected:
    // `treeSerial` is the serial number as the kernel writes it, which need not be what the descriptor gives.
    sim::SimDrive& AddUnlockedDrive(const std::string& serial, const std::string& treeSerial, char firstDisk) {
        auto& drive = world.AddDrive(sim::MakeUnlockedDrive(serial, OnePassword(), AppWorld::kStart));
        const auto port = static_cast<int>(world.Bus().Serials().size());
        const auto usb =
            sysfs.AddUsbDevice(sim::SimBus::kBusNumber, port, build::kVendorId, build::kProductId, treeSerial);
        for (int area = 0; area < 3; ++area) {
            const std::string disk = std::string("sd") + static_cast<char>(firstDisk + area);
            sysfs.AddUsbDisk(usb, area, {disk, "ZOLMERA", "TOVAK DISK" + std::to_string(area + 1), 1});
            mounts << "/dev/" << disk << "1 /media/owner/" << disk << " vfat rw 0 0\n";
        }
        return drive;
    }

    // Starts on the drive at `index` (choosing it when there are several) and logs it off.
    void LogOff(std::uint8_t index) {
        mounts.close();
        world.App().showRealWindows = true;
        world.App().ApplicationDidFinishLaunching();
        if (auto* selection = world.Toolkit().FindWindow("SelectTovakWindow"); selection != nullptr) {
            selection->PickComboItem("SelectTovakComboBox", index);
            selection->Click("SelectTovakOK");
        }
        world.Toolkit().FindWindow("UnlockingWindow")->Click("UnlockingLogOff");
    }

    AppWorld world;
    testing_support::SysfsFixture sysfs{world.SysfsRoot()};
    std::ofstream mounts{world.MountsFile()};
};

TEST_F(DriveDisksTest, OfTwoDrivesWithOneSerialNumberOnlyTheOpenOnesVolumeIsEjected) {
    auto& first = AddUnlockedDrive("TVK0009", "TVK0009", 'b');
    auto& second = AddUnlockedDrive("TVK0009", "TVK0009", 'e');
    LogOff(1);

    EXPECT_THAT(world.Disks().Calls(), ElementsAre("eject sdf1"));
    EXPECT_EQ(AppWorld::Requests(second).back(), kLogoutRequest);
    EXPECT_THAT(AppWorld::Requests(first), ElementsAre(kSerialRead));
    EXPECT_EQ(first.State().securityState, tovak::kStateUnlocked);
}

// The descriptor gives at most 63 characters; the kernel writes the whole serial number.
TEST_F(DriveDisksTest, ADriveWhoseSerialNumberTheKernelWritesOtherwiseIsLoggedOff) {
    const std::string serial(70, 'S');
    auto& drive = AddUnlockedDrive(serial, serial, 'b');
    LogOff(0);

    EXPECT_EQ(world.App().Devices.UsbSerial[0], std::string(63, 'S'));
    EXPECT_THAT(world.Disks().Calls(), ElementsAre("eject sdc1"));
    EXPECT_EQ(AppWorld::Requests(drive).back(), kLogoutRequest);
    EXPECT_THAT(world.AlertMessages(), IsEmpty());
}

TEST_F(DriveDisksTest, AShortAreaTableStopsTheLogOffBeforeAnythingIsEjected) {
    auto& drive = AddUnlockedDrive("TVK0009", "TVK0009", 'b');
    // The table's header and its three entries come to 72 bytes.
    drive.SetRequestObserver([&drive](const sim::LoggedRequest& request) {
        if (request.setup.bRequest == tovak::kCmdGetDeviceStatus) {
            drive.LimitReadLength(71);
        }
    });
    LogOff(0);

    EXPECT_THAT(world.AlertMessages(), ElementsAre(StartsWith(world.Text("IDS_COMMAND_FAIL"))));
    EXPECT_THAT(world.Disks().Calls(), IsEmpty());
    EXPECT_EQ(AppWorld::Requests(drive).back(), kAreaTableRead);
    EXPECT_EQ(drive.State().securityState, tovak::kStateUnlocked);
}

// A status that comes short is no status: a locked drive is never taken for one that is not set up.
TEST(ShortRead, AShortStatusIsACommandFailureAndOpensNoWindow) {
    AppWorld world;
    auto& drive = world.AddDrive(sim::MakeOnePasswordDrive("TVK0001", BlockOf("pw"), AppWorld::kStart));
    drive.LimitReadLength(20);
    world.App().ApplicationDidFinishLaunching();

    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_COMMAND_FAIL")));
    EXPECT_THAT(world.App().opened, IsEmpty());
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kSerialRead, kStatusRead));
}

TEST(ShortRead, AShortTimeStatusIsNotTakenForALostKey) {
    AppWorld world;
    auto& drive = world.AddDrive(sim::MakeClockInvalidDrive("TVK0005", OnePassword(), AppWorld::kStart));
    drive.SetRequestObserver([&drive](const sim::LoggedRequest& request) {
        if (request.setup.bRequest == tovak::kCmdGetDeviceStatus) {
            drive.LimitReadLength(0);
        }
    });
    world.App().ApplicationDidFinishLaunching();

    EXPECT_THAT(world.AlertMessages(), IsEmpty());
    EXPECT_THAT(world.App().opened, IsEmpty());
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kSerialRead, kStatusRead, kTimeStatusRead));
}

TEST(RequestTimeout, AStatusReadThatRunsOutOfTimeAsksTheOwnerToCheckTheDrive) {
    AppWorld world;
    auto& drive = world.AddDrive(sim::MakeBlankDrive("TVK0001"));
    drive.FailNextCommand(tovak::kCmdGetDeviceStatus, {platform::kStatusTimeout, std::nullopt});
    world.App().ApplicationDidFinishLaunching();

    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_DRIVE_TIMEOUT")));
    EXPECT_THAT(world.App().opened, IsEmpty());
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kSerialRead, kStatusRead));
}

// The spin-up wait's endings: ready at once, never ready (the owner is told and the application ends), and
// a failed poll (the failure is shown and the application goes on).
class SpinUpDriveTest : public testing::Test {
protected:
    sim::SimDrive& Launch() {
        auto& drive = world.AddDrive(sim::MakeBlankDrive("TVK0001"));
        world.App().ApplicationDidFinishLaunching();
        drive.ClearRequestLog();
        return drive;
    }
    static std::vector<std::string> Polls(std::size_t count) {
        return std::vector<std::string>(count, "C0 C0 0001 0000 0024");
    }
    AppWorld world;
};

TEST_F(SpinUpDriveTest, AReadyDriveGoesOnWithoutAPause) {
    auto& drive = Launch();
    EXPECT_TRUE(world.App().SpinUpDrive());
    EXPECT_EQ(AppWorld::Requests(drive), Polls(1));
    EXPECT_THAT(world.Clock().Sleeps(), IsEmpty());
    EXPECT_THAT(world.AlertMessages(), IsEmpty());
    EXPECT_FALSE(world.Loop().QuitCalled());
}

TEST_F(SpinUpDriveTest, ADriveThatNeverGetsReadyIsReportedAndEndsTheApplication) {
    auto& drive = Launch();
    drive.SetNeverReady(true);
    EXPECT_FALSE(world.App().SpinUpDrive());
    EXPECT_EQ(AppWorld::Requests(drive), Polls(10));
    EXPECT_EQ(world.Clock().Sleeps(), std::vector<int>(9, 1));
    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_SPINUP")));
    EXPECT_TRUE(world.Loop().QuitCalled());
}

TEST_F(SpinUpDriveTest, AFailedPollIsShownAndTheApplicationGoesOn) {
    auto& drive = Launch();
    drive.SetNeverReady(true);
    drive.FailRequest(drive.RequestCount() + 3, {platform::kStatusStall, sim::Sense{0x02, 0x04, 0x01}});
    EXPECT_FALSE(world.App().SpinUpDrive());
    EXPECT_THAT(world.AlertMessages(),
                ElementsAre(FormatText(world.Text("IDS_COMMAND_FAIL_WITH_SENSE_INFO"), {"2", "4", "1"})));
    EXPECT_EQ(AppWorld::Requests(drive).size(), 4u);  // three polls and the sense read
    EXPECT_FALSE(world.Loop().QuitCalled());
}

TEST_F(SpinUpDriveTest, PollsThatRunOutOfTimeAreWaitedThrough) {
    auto& drive = Launch();
    drive.FailRequest(drive.RequestCount() + 1, {platform::kStatusTimeout, std::nullopt});
    EXPECT_TRUE(world.App().SpinUpDrive());
    EXPECT_EQ(AppWorld::Requests(drive), Polls(2));
    EXPECT_THAT(world.AlertMessages(), IsEmpty());
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BuildConstants.h"
#include "device/TOVAKctrl.h"
#include "support/AppFixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::AppWorld;

// Checks how the device table follows simulated USB drives that are attached at launch, arrive,
// leave or come back. Each test puts blank drives on the bus of its own world, launches the app
// and reads the table through Table(). Serial numbers are built from a running number, and drives
// are recorded in bus order, so drive n normally stands in entry n - 1. After a change to the bus,
// a test runs the loop's pending work before it looks at the table.
std::string SerialOf(int n) {
    return "TVK000" + std::to_string(n);
}

class DiscoveryTest : public testing::Test {
protected:
    // Numbering starts at 1 on each call: AddDrives(3) attaches TVK0001, TVK0002 and TVK0003. A
    // test that adds one more drive later has to continue the count itself.
    void AddDrives(int count) {
        for (int n = 1; n <= count; ++n) {
            world.AddDrive(sim::MakeBlankDrive(SerialOf(n)));
        }
    }
    // A reference into the running app, so a write through it changes the state the app works on.
    DeviceTable& Table() { return world.App().Devices; }

    AppWorld world;
};

TEST_F(DiscoveryTest, DrivesAttachedAtStartAreInTheTableInBusOrder) {
    AddDrives(3);
    world.App().ApplicationDidFinishLaunching();

    EXPECT_EQ(Table().DevCnt, 3);
    EXPECT_THAT(std::vector<std::string>(Table().UsbSerial.begin(), Table().UsbSerial.begin() + 3),
                ElementsAre(SerialOf(1), SerialOf(2), SerialOf(3)));
    EXPECT_EQ(Table().FoundPid[2], build::kProductId);
    // Recording drives selects none of them, even when there are several.
    EXPECT_EQ(Table().CurrentUsbIntf, nullptr);
}

TEST_F(DiscoveryTest, ANinthDriveIsNotRecorded) {
    AddDrives(9);
    world.App().ApplicationDidFinishLaunching();

    EXPECT_EQ(Table().DevCnt, 8);
    // Entry 7 is the last one and still holds drive 8, so the ninth drive did not overwrite it.
    EXPECT_EQ(Table().UsbSerial[7], SerialOf(8));
    // Nothing but its serial number was asked of it.
    EXPECT_THAT(AppWorld::Requests(*world.Bus().Find(SerialOf(9))), ElementsAre("80 06 0303 0409 0080"));
}

TEST_F(DiscoveryTest, ADriveThatCannotBeOpenedIsNotRecordedAndNothingIsSaid) {
    AddDrives(2);
    // Has to be set before the launch, because drives already attached are opened then.
    world.Bus().SetOpenFailure(SerialOf(1), platform::OpenFailure::kBusy);
    world.App().ApplicationDidFinishLaunching();

    EXPECT_EQ(Table().DevCnt, 1);
    // The refused drive leaves no gap: drive 2 takes entry 0.
    EXPECT_EQ(Table().UsbSerial[0], SerialOf(2));
    EXPECT_THAT(world.Toolkit().Alerts(), IsEmpty());
}

TEST_F(DiscoveryTest, TheReconnectingDriveIsAdoptedByItsSerialEvenWithAFullTable) {
    AddDrives(8);
    world.App().ApplicationDidFinishLaunching();
    // The handle and the index have to name the same entry, here the one of drive 3.
    Table().CurrentUsbIntf = Table().UsbIntf[2];
    Table().SelectedTovakIndex = 2;
    // Kept so that the last check can still ask through it after the table's own handle has been
    // replaced.
    const auto oldHandle = Table().CurrentUsbIntf;
    ASSERT_EQ(XDEV07_Reconnect(oldHandle.get(), 1, 1), platform::kStatusSuccess);
    AwaitReconnect(Table());

    world.Loop().AdvanceSeconds(sim::SimBus::kReconnectSeconds);
    world.Bus().Poll();
    world.Loop().RunPending();

    EXPECT_FALSE(Table().WaitReconnectTovak);
    EXPECT_NE(Table().CurrentUsbIntf, oldHandle);
    // All eight entries were taken, so the returning drive must be matched by serial number and
    // not added as a ninth.
    EXPECT_EQ(Table().DevCnt, 8);
    // It came back into its own entry, which names it again.
    EXPECT_EQ(Table().UsbIntf[2], Table().CurrentUsbIntf);
    EXPECT_FALSE(Table().Gone[2]);
    std::uint8_t status[36];
    EXPECT_EQ(XDEV07_GetDeviceStatus(Table().CurrentUsbIntf.get(), status, 36, 0), platform::kStatusSuccess);
    EXPECT_EQ(XDEV07_GetDeviceStatus(oldHandle.get(), status, 36, 0), platform::kStatusNoDevice);
}

TEST_F(DiscoveryTest, AnotherDriveArrivingDuringAReconnectIsRecordedButNotAdopted) {
    AddDrives(1);
    world.App().ApplicationDidFinishLaunching();
    const auto current = Table().CurrentUsbIntf;
    // Only the waiting starts here. Drive 1 stays attached, so the sole arrival is a drive with a
    // different serial number.
    AwaitReconnect(Table());

    world.AddDrive(sim::MakeBlankDrive(SerialOf(2)));
    world.Loop().RunPending();

    EXPECT_EQ(Table().DevCnt, 2);
    EXPECT_TRUE(Table().WaitReconnectTovak);
    EXPECT_EQ(Table().CurrentUsbIntf, current);
}

TEST_F(DiscoveryTest, AnUnpluggedDrivesEntryIsKeptMarkedGoneAndTakenAgainWhenItComesBack) {
    AddDrives(2);
    world.App().ApplicationDidFinishLaunching();
    const auto oldHandle = Table().UsbIntf[0];
    world.Bus().Unplug(SerialOf(1));
    world.Loop().RunPending();

    // The entry is not removed, so drive 2 keeps index 1.
    EXPECT_EQ(Table().DevCnt, 2);
    EXPECT_TRUE(Table().Gone[0]);
    EXPECT_FALSE(Table().Gone[1]);
    std::uint8_t status[36];
    EXPECT_EQ(XDEV07_GetDeviceStatus(Table().UsbIntf[0].get(), status, 36, 0), platform::kStatusNoDevice);

    // Plugged in again, the drive takes its entry back with a handle that works.
    world.Bus().Plug(SerialOf(1));
    world.Loop().RunPending();
    EXPECT_EQ(Table().DevCnt, 2);
    EXPECT_FALSE(Table().Gone[0]);
    EXPECT_NE(Table().UsbIntf[0], oldHandle);
    EXPECT_EQ(XDEV07_GetDeviceStatus(Table().UsbIntf[0].get(), status, 36, 0), platform::kStatusSuccess);
}

TEST_F(DiscoveryTest, ADriveBackWhileTheTableIsFullTakesItsOwnEntry) {
    AddDrives(8);
    world.App().ApplicationDidFinishLaunching();
    world.Bus().Unplug(SerialOf(4));
    world.Loop().RunPending();
    world.Bus().Plug(SerialOf(4));
    world.Loop().RunPending();

    EXPECT_EQ(Table().DevCnt, 8);
    EXPECT_FALSE(Table().Gone[3]);
    std::uint8_t status[36];
    EXPECT_EQ(XDEV07_GetDeviceStatus(Table().UsbIntf[3].get(), status, 36, 0), platform::kStatusSuccess);
}

// The drives that stay are asked only for their serial number, which changes nothing on them.
TEST_F(DiscoveryTest, ARemovalAsksTheOtherDrivesNothingButTheirSerialNumber) {
    AddDrives(2);
    world.App().ApplicationDidFinishLaunching();
    auto& staying = *world.Bus().Find(SerialOf(2));
    // Drops the requests made at launch, so that only those caused by the removal are compared.
    staying.ClearRequestLog();
    world.Bus().Unplug(SerialOf(1));
    world.Loop().RunPending();

    EXPECT_THAT(AppWorld::Requests(staying), ElementsAre(testing_support::kSerialRead));
}

TEST_F(DiscoveryTest, AnInterruptTearsTheRegistrationDown) {
    AddDrives(1);
    world.App().ApplicationDidFinishLaunching();
    // Raised before drive 2 is attached, so its arrival must no longer reach the table.
    world.Loop().RaiseInterrupt();
    world.AddDrive(sim::MakeBlankDrive(SerialOf(2)));
    world.Loop().RunPending();

    EXPECT_TRUE(world.Loop().Interrupted());
    EXPECT_EQ(Table().DevCnt, 1);
}

}  // namespace

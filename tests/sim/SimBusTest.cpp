// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/headless/HeadlessEventLoop.h"
#include "platform/headless/VirtualClock.h"
#include "sim/SimBus.h"
#include "support/DriveRecords.h"

namespace {

using namespace sim_test;
using testing::ElementsAre;
using testing::IsEmpty;

// Runs a simulated USB bus on a virtual clock and a headless event loop, so that plugging,
// unplugging and reconnecting happen without real waiting. Registering reports the drives already
// plugged in at once, while later changes are posted and reach the listener when the loop runs.
// The listener opens what arrives and keeps the handles, which the tests go on using after the
// drive has left to see that they report no device.
std::string ReadSerial(platform::UsbDevice& device) {
    std::uint8_t descriptor[128] = {};
    if (USB_GetSerialNumberString(&device, device.SerialNumberStringIndex(), descriptor, sizeof descriptor) != 0) {
        return "?";
    }
    std::string serial;
    // A USB string descriptor holds its length in byte 0, its type in byte 1 and then UTF-16 text,
    // low byte first. Taking every second byte from 2 on is enough for ASCII: for "A" the length
    // is 4 and just byte 2 is read.
    for (int i = 2; i < descriptor[0]; i += 2) {
        serial.push_back(static_cast<char>(descriptor[i]));
    }
    return serial;
}

// Opens every arrival, as discovery does, and keeps a line per notice.
class RecordingListener : public platform::UsbListener {
public:
    void UsbDeviceArrived(platform::UsbArrival& arrival) override {
        EXPECT_EQ(arrival.VendorId(), build::kVendorId);
        EXPECT_EQ(arrival.ProductId(), build::kProductId);
        platform::OpenFailure failure = platform::OpenFailure::kNone;
        auto handle = arrival.Open(failure);
        failures.push_back(failure);
        // Stored even when the open failed and the handle is null, so that handles and failures
        // keep the same index for the same arrival. The events also hold removals and do not line
        // up with them.
        handles.push_back(handle);
        events.push_back(handle ? "arrived " + ReadSerial(*handle) : "not opened");
    }
    void UsbDeviceRemoved() override { events.push_back("removed"); }

    std::vector<std::string> events;
    std::vector<platform::UsbDeviceHandle> handles;
    std::vector<platform::OpenFailure> failures;
};

// The loop is built on the clock and the bus on both, so the members have to be declared in this
// order.
class SimBusTest : public testing::Test {
protected:
    void Register() { ASSERT_EQ(bus_.Register(build::kVendorId, build::kProductId, listener_), 0); }
    // The order matters: the poll has to see the new time, and what it posts is delivered by the
    // loop before this returns.
    void AdvanceAndPoll(int seconds) {
        clock_.Advance(seconds);
        bus_.Poll();
        loop_.RunPending();
    }
    // Used as a probe: its status tells whether a handle still reaches a drive.
    RequestStatus Logout(platform::UsbDevice& device) { return XDEV07_Logout(&device, 0); }

    platform::VirtualClock clock_{kStart};
    platform::HeadlessEventLoop loop_{clock_};
    sim::SimBus bus_{loop_, clock_};
    RecordingListener listener_;
};

TEST_F(SimBusTest, RegisterReportsThePluggedDrivesInAttachOrder) {
    bus_.Attach(sim::MakeBlankDrive("C"));
    // Attached but not plugged in: the bus lists the drive among its serials, yet registering does
    // not report it.
    bus_.Attach(sim::MakeBlankDrive("A"), false);
    bus_.Attach(sim::MakeBlankDrive("B"));
    auto other = sim::MakeBlankDrive("OTHER");
    // One off the registered product, so the listener must not hear of this drive.
    other.productId = static_cast<std::uint16_t>(build::kProductId + 1);
    bus_.Attach(other);

    Register();
    // Checked before the loop runs, which shows that registering calls the listener directly.
    EXPECT_THAT(listener_.events, ElementsAre("arrived C", "arrived B"));
    loop_.RunPending();
    EXPECT_THAT(listener_.events, ElementsAre("arrived C", "arrived B")) << "nothing more is posted";
    EXPECT_THAT(bus_.Serials(), ElementsAre("C", "A", "B", "OTHER"));
}

TEST_F(SimBusTest, LaterPlugsAndUnplugsArriveThroughTheLoop) {
    bus_.Attach(sim::MakeBlankDrive("A"), false);
    Register();
    ASSERT_TRUE(bus_.Plug("A"));
    EXPECT_THAT(listener_.events, IsEmpty());
    loop_.RunPending();
    EXPECT_THAT(listener_.events, ElementsAre("arrived A"));

    ASSERT_TRUE(bus_.Unplug("A"));
    loop_.RunPending();
    EXPECT_THAT(listener_.events, ElementsAre("arrived A", "removed"));
    EXPECT_EQ(Logout(*listener_.handles[0]), platform::kStatusNoDevice);

    ASSERT_TRUE(bus_.Plug("A"));
    loop_.RunPending();
    ASSERT_EQ(listener_.handles.size(), 2u);
    // The first handle is still held by the listener, so the second cannot merely have been given
    // its address.
    EXPECT_NE(listener_.handles[1], listener_.handles[0]) << "each arrival opens a new handle";
    tovak::DeviceStatusRecord record;
    EXPECT_EQ(XDEV07_GetDeviceStatus(listener_.handles[1].get(), record.bytes.data(), 36, 0), 0);
    // The drive is back, but a handle from before the unplug stays dead; callers have to use the
    // one from the new arrival.
    EXPECT_EQ(XDEV07_GetDeviceStatus(listener_.handles[0].get(), record.bytes.data(), 36, 0),
              platform::kStatusNoDevice);
    EXPECT_FALSE(bus_.Plug("NONE"));
    EXPECT_FALSE(bus_.Unplug("NONE"));
}

TEST_F(SimBusTest, ReconnectReturnsTwoSecondsLaterWithTheNewLayout) {
    bus_.Attach(sim::MakeBlankDrive("A"));
    Register();
    auto& old = *listener_.handles[0];
    const auto entries = FirstSetupEntries(false);
    ASSERT_EQ(XDEV07_SetAreaInfos(&old, entries.data(), static_cast<std::uint32_t>(entries.size()), 0), 0);
    ASSERT_EQ(XDEV07_Reconnect(&old, 1, 1), 0);
    EXPECT_EQ(Logout(old), platform::kStatusNoDevice) << "off the bus at once";
    loop_.RunPending();
    EXPECT_THAT(listener_.events, ElementsAre("arrived A", "removed"));
    // A reconnecting drive still counts as plugged in although its handle is dead and its removal
    // has been reported.
    EXPECT_TRUE(bus_.IsPlugged("A"));

    // One second is too early, so the two events stay as they are; the next second completes the
    // two and brings the drive back.
    AdvanceAndPoll(1);
    EXPECT_EQ(listener_.events.size(), 2u);
    AdvanceAndPoll(1);
    EXPECT_THAT(listener_.events, ElementsAre("arrived A", "removed", "arrived A"));
    auto areas = ReadAreas(*listener_.handles[1]);
    EXPECT_EQ(areas.AreaCount(), 3);
    EXPECT_TRUE(std::equal(entries.begin(), entries.end(), areas.Entries()));
    EXPECT_EQ(Logout(old), platform::kStatusNoDevice);
}

TEST_F(SimBusTest, UnplugDuringAReconnectKeepsTheDriveAway) {
    bus_.Attach(sim::MakeBlankDrive("A"));
    Register();
    ASSERT_EQ(XDEV07_Reconnect(listener_.handles[0].get(), 1, 1), 0);
    ASSERT_TRUE(bus_.Unplug("A"));
    // Well past the two seconds after which the reconnect would have brought the drive back.
    AdvanceAndPoll(5);
    EXPECT_THAT(listener_.events, ElementsAre("arrived A", "removed"));
}

TEST_F(SimBusTest, ADriveThatCannotBeOpenedSaysWhy) {
    bus_.Attach(sim::MakeBlankDrive("A"));
    ASSERT_TRUE(bus_.SetOpenFailure("A", platform::OpenFailure::kBusy));
    Register();
    EXPECT_THAT(listener_.events, ElementsAre("not opened"));
    EXPECT_THAT(listener_.failures, ElementsAre(platform::OpenFailure::kBusy));

    ASSERT_TRUE(bus_.SetOpenFailure("A", platform::OpenFailure::kNone));
    // Both notices wait in the loop and are delivered in order. The removal is reported even
    // though the drive was never opened.
    bus_.Unplug("A");
    bus_.Plug("A");
    loop_.RunPending();
    EXPECT_THAT(listener_.events, ElementsAre("not opened", "removed", "arrived A"));
}

TEST_F(SimBusTest, AnArrivalOpenedAfterItsDriveLeftCannotBeOpened) {
    bus_.Attach(sim::MakeBlankDrive("A"), false);
    Register();
    bus_.Plug("A");
    bus_.Unplug("A");
    // Both notices were posted before the loop ran, so the arrival is delivered when the drive has
    // already gone, and opening it fails.
    loop_.RunPending();
    EXPECT_THAT(listener_.events, ElementsAre("not opened", "removed"));
    EXPECT_THAT(listener_.failures, ElementsAre(platform::OpenFailure::kOther));
}

TEST_F(SimBusTest, UnregisterDropsNoticesNotYetDelivered) {
    bus_.Attach(sim::MakeBlankDrive("A"), false);
    Register();
    bus_.Plug("A");
    // The arrival is already posted at this point; unregistering has to keep it from a listener
    // that may no longer exist.
    bus_.Unregister();
    loop_.RunPending();
    EXPECT_THAT(listener_.events, IsEmpty());
}

TEST_F(SimBusTest, ADriveLeavingTheBusIsRemovedAndUnplugged) {
    auto& drive = bus_.Attach(sim::MakeBlankDrive("A"));
    Register();
    // Requests are counted from the start, so the count plus one means the very next request,
    // which is the logout below.
    drive.LeaveBusAtRequest(drive.RequestCount() + 1);
    EXPECT_EQ(Logout(*listener_.handles[0]), platform::kStatusNoDevice);
    loop_.RunPending();
    EXPECT_THAT(listener_.events, ElementsAre("arrived A", "removed"));
    // Unlike a reconnect, this counts as unplugged, so the drive returns when it is plugged in
    // again.
    EXPECT_FALSE(bus_.IsPlugged("A"));

    bus_.Plug("A");
    loop_.RunPending();
    tovak::DeviceStatusRecord record;
    EXPECT_EQ(XDEV07_GetDeviceStatus(listener_.handles.back().get(), record.bytes.data(), 36, 0), 0);
}

TEST_F(SimBusTest, UnpluggingLocksAnUnlockedDrive) {
    auto& drive = bus_.Attach(sim::MakeUnlockedDrive("A", {kFirst, std::nullopt, 0}, kStart));
    bus_.Unplug("A");
    // With one password the drive locks straight into the final stage; with two, as below, it
    // locks into the first. Attaching an unlocked drive unplugged locks it too.
    EXPECT_EQ(drive.State().securityState, tovak::kStateLockedFinalStage);
    auto& away = bus_.Attach(sim::MakeUnlockedDrive("B", {kFirst, kSecond, 3}, kStart), false);
    EXPECT_EQ(away.State().securityState, tovak::kStateLockedFirstStage);
}

TEST_F(SimBusTest, HandlesOutlivingTheBusReportNoDevice) {
    platform::UsbDeviceHandle handle;
    {
        // A bus of its own, destroyed at the end of this block while the copied handle lives on.
        // The loop and clock belong to the fixture and outlast both.
        sim::SimBus bus(loop_, clock_);
        bus.Attach(sim::MakeBlankDrive("A"));
        RecordingListener listener;
        bus.Register(build::kVendorId, build::kProductId, listener);
        handle = listener.handles.at(0);
    }
    EXPECT_EQ(Logout(*handle), platform::kStatusNoDevice);
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libusb.h>
#include <umockdev.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

#include "EmulatedUsb.h"
#include "device/TOVAKctrl.h"
#include "platform/EventLoop.h"
#include "platform/linux/LibusbBus.h"

namespace {

using platform::ControlSetup;
using testing::ElementsAre;
using testing::ElementsAreArray;
using usbtest::DeviceIdentity;
using usbtest::EmulatedDevice;
using usbtest::EmulatedUsb;

// Checks the libusb backend against emulated drives: which devices it reports, what its control
// requests put on the wire and which status each failure becomes. The fixture registers a listener
// that opens and keeps every arriving drive; the tests then send requests through the opened
// device and compare them with what the emulated endpoint logged. Arrivals and removals after
// registration come through the Qt loop, so a test has to pump it before it looks for them. The
// suite runs only inside umockdev's mock environment.
constexpr std::uint16_t kVendorId = 0x3D5A;
constexpr std::uint16_t kProductId = 0x0107;
// No port is given, so this drive sits at the root of its bus; its serial number string has index
// 3.
constexpr DeviceIdentity kDrive{kVendorId, kProductId, 0x0110, 3};
// Ample for requests that the emulated drive answers at once; the time-out test also uses it as
// the bound that a shorter limit must stay under.
constexpr platform::RequestTimeout kTimeout{1000};

// The part of the application's loop that the USB backend uses: posted work runs on the Qt loop.
class QtLoop final : public platform::EventLoop {
public:
    // The queued connection never runs the task inside this call, not even on the same thread; it
    // runs once the test processes events. From another thread, it moves the work to the
    // application's.
    void PostDefaultMode(std::function<void()> task) override {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    }
    // The interface demands these methods; a call to one fails the test rather than passing
    // unnoticed.
    void StartRepeatingTimer(std::function<void()>) override { ADD_FAILURE() << "the USB backend needs no timer"; }
    void SetQuitRequestHandler(std::function<bool()>) override { ADD_FAILURE() << "not for the USB backend"; }
    void SetInterruptHandler(std::function<void()>) override { ADD_FAILURE() << "not for the USB backend"; }
    void Quit() override { ADD_FAILURE() << "the USB backend never quits"; }
};

// Records every notice and opens every arriving device.
class RecordingListener final : public platform::UsbListener {
public:
    struct Arrival {
        std::uint16_t vendorId;
        std::uint16_t productId;
        std::uint16_t releaseNumber;
        platform::OpenFailure failure;
        // Keeps the opened drive in use for as long as the record exists, beyond the arrival
        // notice and the registration.
        platform::UsbDeviceHandle device;
    };

    void UsbDeviceArrived(platform::UsbArrival& arrival) override {
        // Starts as a failure, so a recorded kNone can only have come from Open.
        platform::OpenFailure failure = platform::OpenFailure::kOther;
        platform::UsbDeviceHandle device = arrival.Open(failure);
        // Recorded even when opening failed; the test then sees the reason beside the handle.
        arrivals.push_back({arrival.VendorId(), arrival.ProductId(), arrival.ReleaseNumber(), failure, device});
        // Runs after the record is made, so the hook can act on the bus from inside the notice,
        // with this arrival already counted.
        if (afterArrival) {
            afterArrival();
        }
    }
    // The notice does not say which device went, so there is only a count to keep.
    void UsbDeviceRemoved() override { ++removals; }

    std::vector<std::uint16_t> ReleaseNumbers() const {
        std::vector<std::uint16_t> releases;
        for (const Arrival& arrival : arrivals) {
            releases.push_back(arrival.releaseNumber);
        }
        return releases;
    }

    std::vector<Arrival> arrivals;
    int removals = 0;
    std::function<void()> afterArrival;
};

// Runs the Qt loop until `done` holds. libusb hears of udev events on a thread of its own, so this waits
// for them, within a bound.
bool PumpUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(5000);
    QTimer wakeUp;
    // Without this repeating timer, waiting for events could block for good when none comes; every
    // 10 ms it gives the loop a chance to check the condition and the deadline again.
    wakeUp.start(10);
    // The condition is tested before the deadline, so one that became true in the last round still
    // counts.
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The release numbers of the drives in the order a fresh libusb context lists them.
std::vector<std::uint16_t> ListedDriveReleases() {
    libusb_context* context = nullptr;
    std::vector<std::uint16_t> releases;
    // An empty list on failure cannot pass for a match, since the caller has already made sure of
    // two arrivals.
    if (libusb_init(&context) != LIBUSB_SUCCESS) {
        return releases;
    }
    libusb_device** list = nullptr;
    // An error gives a negative count, so the loop below is skipped.
    const ssize_t count = libusb_get_device_list(context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        libusb_get_device_descriptor(list[i], &descriptor);
        if (descriptor.idVendor == kVendorId && descriptor.idProduct == kProductId) {
            releases.push_back(descriptor.bcdDevice);
        }
    }
    // The 1 also drops the list's reference to each device, which has to happen before the context
    // is closed.
    libusb_free_device_list(list, 1);
    libusb_exit(context);
    return releases;
}

// The order of the members matters: the test bed is built before the bus and destroyed after it,
// and the loop, which the bus refers to, outlives it too. The listener is destroyed first and with
// it the handles of the opened drives.
class LibusbBusTest : public testing::Test {
protected:
    // Qt allows one application object at a time and QtLoop posts to it, so each suite creates its
    // own and the teardown clears it for the next suite.
    static void SetUpTestSuite() { application_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    static void TearDownTestSuite() { application_.reset(); }

    // Outside the wrapper the test bed could not redirect device access. A fatal failure here
    // keeps the test's body from running.
    void SetUp() override { ASSERT_TRUE(umockdev_in_mock_environment()) << "run the tests under umockdev-wrapper"; }

    // Registers with one drive attached, which the listener opens.
    void RegisterWithDrive() {
        // The assertions in here leave only this method, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        drive_ = &usb_.Add(kDrive);
        ASSERT_EQ(bus_.Register(kVendorId, kProductId, listener_), 0);
        ASSERT_EQ(listener_.arrivals.size(), 1u);
        device_ = listener_.arrivals[0].device.get();
        ASSERT_NE(device_, nullptr);
    }

    EmulatedUsb usb_;
    QtLoop loop_;
    platform::LibusbBus bus_{loop_};
    RecordingListener listener_;
    EmulatedDevice* drive_ = nullptr;
    // Borrowed from the first arrival's handle, so it is valid only while the listener keeps that
    // record.
    platform::UsbDevice* device_ = nullptr;

private:
    // QCoreApplication keeps references to these for its whole life, hence static storage instead
    // of locals.
    static inline int argc_ = 1;
    static inline char name_[] = "linux_usb_tests";
    static inline char* argv_[] = {name_, nullptr};
    static inline std::unique_ptr<QCoreApplication> application_;
};

// Each of the two strangers differs from a drive in one number only, product or vendor, so
// matching on just one of them would report too many.
TEST_F(LibusbBusTest, AttachedDrivesAreReportedBeforeRegisterReturnsInListOrderAndOthersIgnored) {
    usb_.Add({kVendorId, 0x0108, 0x0900, 3});
    usb_.Add({kDrive.vendorId, kDrive.productId, 0x0101, 3});
    usb_.Add({0x1234, kProductId, 0x0901, 3});
    usb_.Add({kDrive.vendorId, kDrive.productId, 0x0102, 3});

    ASSERT_EQ(bus_.Register(kVendorId, kProductId, listener_), 0);

    ASSERT_EQ(listener_.arrivals.size(), 2u);
    // Compared with libusb's own listing instead of the order of the Add calls, which libusb need
    // not follow.
    EXPECT_EQ(listener_.ReleaseNumbers(), ListedDriveReleases());
    for (const RecordingListener::Arrival& arrival : listener_.arrivals) {
        EXPECT_EQ(arrival.vendorId, kVendorId);
        EXPECT_EQ(arrival.productId, kProductId);
        EXPECT_EQ(arrival.failure, platform::OpenFailure::kNone);
        EXPECT_NE(arrival.device, nullptr);
    }
    // The drain posted during registration finds nothing left to report.
    QCoreApplication::processEvents();
    EXPECT_EQ(listener_.arrivals.size(), 2u);
}

TEST_F(LibusbBusTest, LaterArrivalReachesTheListenerThroughTheLoopAndOthersAreIgnored) {
    ASSERT_EQ(bus_.Register(kVendorId, kProductId, listener_), 0);
    ASSERT_TRUE(listener_.arrivals.empty());

    // The stranger is added first, so that its event precedes the drive's and a wrong report of it
    // would show in the count below.
    usb_.Add({kVendorId, 0x0108, 0x0900, 3});
    EmulatedDevice& drive = usb_.Add(kDrive);
    ASSERT_TRUE(PumpUntil([&] { return !listener_.arrivals.empty(); }));

    ASSERT_EQ(listener_.arrivals.size(), 1u);
    const RecordingListener::Arrival& arrival = listener_.arrivals[0];
    EXPECT_EQ(arrival.vendorId, kVendorId);
    EXPECT_EQ(arrival.productId, kProductId);
    EXPECT_EQ(arrival.releaseNumber, kDrive.releaseNumber);
    ASSERT_NE(arrival.device, nullptr);
    EXPECT_EQ(XDEV07_Logout(arrival.device.get(), 0), platform::kStatusSuccess);
    // Exactly one request means that the handle leads to this drive and that opening it sent no
    // control request of its own.
    EXPECT_EQ(drive.Received().size(), 1u);
}

TEST_F(LibusbBusTest, DeviceToHostRequestCarriesTheSetupPacketAndReturnsTheReply) {
    ASSERT_NO_FATAL_FAILURE(RegisterWithDrive());
    drive_->SetResponder([](const ControlSetup&) { return std::vector<std::uint8_t>{1, 2, 3, 4, 5}; });

    std::array<std::uint8_t, 8> buffer;
    // A filler that the reply does not contain, to show which bytes were left alone.
    buffer.fill(0xEE);
    // The bytes of value and index all differ, so a swapped byte or field would show in the logged
    // packet.
    const ControlSetup setup{0xC0, 0xBA, 0x0102, 0x0304, 8};
    EXPECT_EQ(device_->ControlRequest(setup, buffer.data(), kTimeout), (platform::ControlResult{0, 5}));

    // A short reply tells how much came and leaves the rest of the buffer as it was.
    EXPECT_THAT(buffer, ElementsAre(1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE));
    const std::vector<usbtest::ReceivedRequest> received = drive_->Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].setup, setup);
}

TEST_F(LibusbBusTest, HostToDeviceRequestsCarryTheSetupPacketAndTheDataStageExactly) {
    ASSERT_NO_FATAL_FAILURE(RegisterWithDrive());

    std::array<std::uint8_t, 34> payload;
    // Gives every byte its own value, 0xA0 to 0xC1, so a lost or shifted byte is noticed.
    for (std::size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    const ControlSetup withData{0x40, 0xB3, 0x0000, 0x0000, 34};
    // With a length of 0 there is no data stage, so the request is made with a null buffer.
    const ControlSetup withoutData{0x40, 0xBC, 0x8D00, 0x0027, 0};
    EXPECT_EQ(device_->ControlRequest(withData, payload.data(), kTimeout), (platform::ControlResult{0, 34}));
    EXPECT_EQ(device_->ControlRequest(withoutData, nullptr, kTimeout), (platform::ControlResult{0, 0}));

    const std::vector<usbtest::ReceivedRequest> received = drive_->Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].setup, withData);
    EXPECT_THAT(received[0].data, ElementsAreArray(payload));
    EXPECT_EQ(received[1].setup, withoutData);
    EXPECT_TRUE(received[1].data.empty());
}

TEST_F(LibusbBusTest, SerialNumberStringIsReadWithTheDescriptorIndex) {
    ASSERT_NO_FATAL_FAILURE(RegisterWithDrive());
    // A USB string descriptor: its total length of 8, the string type 3, then "TV7" in UTF-16 with
    // the low byte first.
    const std::vector<std::uint8_t> descriptor{8, 3, 'T', 0, 'V', 0, '7', 0};
    drive_->SetResponder(
        [&](const ControlSetup& setup) { return setup.bRequest == 6 ? descriptor : std::vector<std::uint8_t>{}; });

    ASSERT_EQ(device_->SerialNumberStringIndex(), kDrive.serialNumberIndex);
    std::array<std::uint8_t, 128> buffer{};
    EXPECT_EQ(USB_GetSerialNumberString(device_, device_->SerialNumberStringIndex(), buffer.data(), 128),
              platform::kStatusSuccess);

    EXPECT_TRUE(std::equal(descriptor.begin(), descriptor.end(), buffer.begin()));
    const std::vector<usbtest::ReceivedRequest> received = drive_->Received();
    ASSERT_EQ(received.size(), 1u);
    // Request 6 is the standard GET_DESCRIPTOR. Its value 0x0303 joins string type 3 with index 3,
    // and the index field 0x0409 is the language ID for US English.
    EXPECT_EQ(received[0].setup, (ControlSetup{0x80, 6, 0x0303, 0x0409, 128}));
}

// A record read that brings fewer bytes than the record fails: its rest is never taken for the drive's.
TEST_F(LibusbBusTest, AShortRecordReadFailsWithItsOwnStatus) {
    ASSERT_NO_FATAL_FAILURE(RegisterWithDrive());
    // 20 bytes for a record of 36, sent as a transfer that itself succeeds, so only the length can
    // give the failure away.
    drive_->SetResponder([](const ControlSetup&) { return std::vector<std::uint8_t>(20, 0x04); });

    std::array<std::uint8_t, 36> buffer{};
    EXPECT_EQ(XDEV07_GetDeviceStatus(device_, buffer.data(), 36, 0), platform::kStatusShortRead);
    // The reply filled bytes 0 to 19 at most; this one lies behind them and must still be 0.
    EXPECT_EQ(buffer[33], 0);
}

// The request's own limit reaches libusb: a drive that does not answer is given up on with the time-out's
// status once it has passed (a short limit here, so that the test waits only briefly).
TEST_F(LibusbBusTest, ARequestThatIsNotAnsweredInTimeEndsWithTheTimeOutStatus) {
    ASSERT_NO_FATAL_FAILURE(RegisterWithDrive());
    // The URB is accepted but never completed, so the request can end only when libusb cancels it.
    drive_->SetSilent(true);

    std::array<std::uint8_t, 36> buffer{};
    const ControlSetup status{0xC0, 0xC0, 0, 0, 36};
    const QDeadlineTimer deadline(kTimeout);
    EXPECT_EQ(device_->ControlRequest(status, buffer.data(), platform::RequestTimeout{20}).status,
              platform::kStatusTimeout);
    // The limit was 20 ms and this deadline is 1000 ms, so ending before it shows that the
    // request's own limit was applied.
    EXPECT_FALSE(deadline.hasExpired());
}

TEST_F(LibusbBusTest, TheOpenedDriveTellsWhereItHangsOnTheBus) {
    // The first device added gets bus 1, and port 4 puts it at 1-4 in sysfs; the location has to
    // give both parts.
    drive_ = &usb_.Add({kVendorId, kProductId, 0x0110, 3, 4});
    ASSERT_EQ(bus_.Register(kVendorId, kProductId, listener_), 0);
    ASSERT_EQ(listener_.arrivals.size(), 1u);
    ASSERT_NE(listener_.arrivals[0].device, nullptr);
    EXPECT_EQ(listener_.arrivals[0].device->Location(), (platform::UsbLocation{1, "4"}));
}

TEST_F(LibusbBusTest, DriveThatGoesAwayFailsWithNoDeviceAndIsReportedRemoved) {
    ASSERT_NO_FATAL_FAILURE(RegisterWithDrive());

    usb_.Remove(*drive_);
    std::array<std::uint8_t, 36> buffer{};
    // The request fails without the loop having run: Remove unplugs the drive before it returns.
    // Only the removal notice below needs the pump.
    EXPECT_EQ(XDEV07_GetDeviceStatus(device_, buffer.data(), 36, 0), platform::kStatusNoDevice);
    ASSERT_TRUE(PumpUntil([&] { return listener_.removals == 1; }));
    EXPECT_EQ(listener_.arrivals.size(), 1u);
}

struct FailedTransfer {
    const char* name;
    int urbStatus;  // as usbfs completes the URB
    platform::RequestStatus expected;
};

// GoogleTest finds this by its name and prints the case's label instead of the raw bytes of the
// struct.
void PrintTo(const FailedTransfer& transfer, std::ostream* out) {
    *out << transfer.name;
}

// A suite of its own on the same fixture, so the inherited suite set-up creates a new application
// object for it.
class LibusbFailedTransferTest : public LibusbBusTest, public testing::WithParamInterface<FailedTransfer> {};

TEST_P(LibusbFailedTransferTest, UrbFailureMapsToItsOwnStatus) {
    ASSERT_NO_FATAL_FAILURE(RegisterWithDrive());
    // Set only once the drive is open, so the failure hits the status request and not the
    // registration.
    drive_->SetUrbStatus(GetParam().urbStatus);

    std::array<std::uint8_t, 36> buffer{};
    EXPECT_EQ(XDEV07_GetDeviceStatus(device_, buffer.data(), 36, 0), GetParam().expected);
}

// The overflow case stands for errors without a status of their own. The names become part of the
// test names, so they must be plain letters, digits or underscores, without repeats.
INSTANTIATE_TEST_SUITE_P(UsbfsStatuses,
                         LibusbFailedTransferTest,
                         testing::Values(FailedTransfer{"Stall", -EPIPE, platform::kStatusStall},
                                         FailedTransfer{"ProtocolError", -EPROTO, platform::kStatusIoError},
                                         FailedTransfer{"Shutdown", -ESHUTDOWN, platform::kStatusNoDevice},
                                         FailedTransfer{"Overflow", -EOVERFLOW, platform::kStatusOtherFailure}),
                         [](const testing::TestParamInfo<FailedTransfer>& param) { return param.param.name; });

TEST_F(LibusbBusTest, UnregisterFromTheListenerStopsTheReportAtOnce) {
    usb_.Add(kDrive);
    usb_.Add({kDrive.vendorId, kDrive.productId, 0x0111, 3});
    // Ends the registration from inside the first arrival's notice, while the second drive is
    // still to be reported.
    listener_.afterArrival = [this] { bus_.Unregister(); };

    ASSERT_EQ(bus_.Register(kVendorId, kProductId, listener_), 0);
    // Gives work posted during registration its chance to run, so a late report of the second
    // drive would be caught as well.
    QCoreApplication::processEvents();

    EXPECT_EQ(listener_.arrivals.size(), 1u);
}

TEST_F(LibusbBusTest, UnregisterIsSafeTwiceAndAnOpenedDriveOutlivesIt) {
    ASSERT_NO_FATAL_FAILURE(RegisterWithDrive());

    bus_.Unregister();
    bus_.Unregister();

    // The listener still holds the handle, so the request must work although the bus has been
    // unregistered, twice.
    EXPECT_EQ(XDEV07_Logout(device_, 0), platform::kStatusSuccess);
}

}  // namespace

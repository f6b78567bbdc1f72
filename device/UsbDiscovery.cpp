#include "device/UsbDiscovery.h"

#include <memory>

#include "device/TOVAKctrl.h"

namespace {

constexpr std::uint16_t kDescriptorBufferLength = 128;
constexpr std::size_t kMaxSerialCharacters = 63;

// Hears the bus for the table. Removal changes nothing: entries stay, and their handles then fail with
// the no-device status.
class DiscoveryListener : public platform::UsbListener {
public:
    explicit DiscoveryListener(DeviceTable& table) : table_(table) {}
    void UsbDeviceArrived(platform::UsbArrival& arrival) override { UsbDeviceAdded(table_, arrival); }
    void UsbDeviceRemoved() override {}

private:
    DeviceTable& table_;
};

// The registration lives for the whole run.
std::unique_ptr<DiscoveryListener> gDiscoveryListener;

std::string ReadSerialNumber(platform::UsbDevice& device) {
    std::uint8_t descriptor[kDescriptorBufferLength] = {};
    // A failed read leaves the buffer zero, which gives an empty serial number.
    USB_GetSerialNumberString(&device, device.SerialNumberStringIndex(), descriptor, kDescriptorBufferLength);
    return SerialFromStringDescriptor(descriptor, kDescriptorBufferLength);
}

}  // namespace

std::string SerialFromStringDescriptor(const std::uint8_t* descriptor, std::size_t received) {
    const std::size_t length = descriptor[0];
    std::string serial;
    for (std::size_t i = 0; i + 2 < length && 2 + i < received && serial.size() < kMaxSerialCharacters; i += 2) {
        const auto character = static_cast<char>(descriptor[2 + i]);
        if (character == '\0') {
            break;
        }
        serial.push_back(character);
    }
    return serial;
}

int SetupMatchingNotification(platform::UsbBus& bus,
                              platform::EventLoop& loop,
                              std::uint16_t vendorId,
                              std::uint16_t productId,
                              DeviceTable& context) {
    loop.SetInterruptHandler([&bus] { bus.Unregister(); });
    gDiscoveryListener = std::make_unique<DiscoveryListener>(context);
    return bus.Register(vendorId, productId, *gDiscoveryListener);
}

void UsbDeviceAdded(DeviceTable& context, platform::UsbArrival& arrival) {
    platform::OpenFailure failure = platform::OpenFailure::kNone;
    platform::UsbDeviceHandle device = arrival.Open(failure);
    if (!device) {
        if (failure == platform::OpenFailure::kPermissionDenied) {
            ++context.PermissionDeniedCount;
        }
        return;
    }
    const std::string serial = ReadSerialNumber(*device);
    if (context.DevCnt < DeviceTable::kMaxDevices) {
        context.UsbSerial[context.DevCnt] = serial;
        context.UsbIntf[context.DevCnt] = device;
        context.FoundPid[context.DevCnt] = arrival.ProductId();
        ++context.DevCnt;
    }
    // The drive that was told to reconnect comes back as a new device with the same serial number; it is
    // adopted even when the table is full.
    if (context.WaitReconnectTovak && serial == context.UsbSerial[context.SelectedTovakIndex]) {
        context.CurrentUsbIntf = device;
        context.WaitReconnectTovak = false;
    }
    // A handle kept neither in the table nor as the current drive closes as `device` goes out of scope.
}

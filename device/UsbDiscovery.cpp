// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/UsbDiscovery.h"

#include <memory>
#include <optional>

#include "device/TOVAKctrl.h"

namespace {

constexpr std::uint16_t kDescriptorBufferLength = 128;
constexpr std::size_t kMaxSerialCharacters = 63;

// Hears the bus for the table. A removal keeps the entries; it marks those whose device has gone.
class DiscoveryListener : public platform::UsbListener {
public:
    DiscoveryListener(DeviceTable& table, std::function<void()> changed)
        : table_(table), changed_(std::move(changed)) {}
    void UsbDeviceArrived(platform::UsbArrival& arrival) override {
        UsbDeviceAdded(table_, arrival);
        Tell();
    }
    void UsbDeviceRemoved() override {
        ::UsbDeviceRemoved(table_);
        Tell();
    }

private:
    void Tell() const {
        if (changed_) {
            changed_();
        }
    }

    DeviceTable& table_;
    std::function<void()> changed_;
};

// The registration lives for the whole run.
std::unique_ptr<DiscoveryListener> gDiscoveryListener;

std::string ReadSerialNumber(platform::UsbDevice& device) {
    std::uint8_t descriptor[kDescriptorBufferLength] = {};
    std::uint16_t received = 0;
    // A failed read receives nothing, which gives an empty serial number.
    USB_GetSerialNumberString(
        &device, device.SerialNumberStringIndex(), descriptor, kDescriptorBufferLength, &received);
    return SerialFromStringDescriptor(descriptor, received);
}

// The removal notice does not say which device left; a device that has left answers every request with the
// no-device status, and its serial number is a request that changes nothing on a drive.
bool HasLeftTheBus(platform::UsbDevice& device) {
    std::uint8_t descriptor[kDescriptorBufferLength] = {};
    return USB_GetSerialNumberString(&device, device.SerialNumberStringIndex(), descriptor, kDescriptorBufferLength) ==
           platform::kStatusNoDevice;
}

// The entry of a drive that has left the bus and now comes back with the same serial number.
std::optional<std::uint8_t> GoneEntryWithSerial(const DeviceTable& context, const std::string& serial) {
    for (std::uint8_t index = 0; index < context.DevCnt; ++index) {
        if (context.Gone[index] && context.UsbSerial[index] == serial) {
            return index;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string SerialFromStringDescriptor(const std::uint8_t* descriptor, std::size_t received) {
    // A device that sent nothing sent no length byte either.
    const std::size_t length = received == 0 ? 0 : descriptor[0];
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
                              DeviceTable& context,
                              std::function<void()> changed) {
    loop.SetInterruptHandler([&bus] { bus.Unregister(); });
    gDiscoveryListener = std::make_unique<DiscoveryListener>(context, std::move(changed));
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
    if (const auto entry = GoneEntryWithSerial(context, serial)) {
        // A drive that comes back takes its old entry again, even with the table full.
        context.UsbIntf[*entry] = device;
        context.FoundPid[*entry] = arrival.ProductId();
        context.Gone[*entry] = false;
    } else if (context.DevCnt < DeviceTable::kMaxDevices) {
        context.UsbSerial[context.DevCnt] = serial;
        context.UsbIntf[context.DevCnt] = device;
        context.FoundPid[context.DevCnt] = arrival.ProductId();
        ++context.DevCnt;
    }
    // The drive that was told to reconnect comes back as a new device with the same serial number at the same
    // place on the bus; it is adopted even when the table is full.
    if (context.WaitReconnectTovak && serial == context.UsbSerial[context.SelectedTovakIndex] &&
        device->Location() == context.ReconnectLocation) {
        context.CurrentUsbIntf = device;
        context.WaitReconnectTovak = false;
    }
    // A handle kept neither in the table nor as the current drive closes as `device` goes out of scope.
}

void UsbDeviceRemoved(DeviceTable& context) {
    for (std::uint8_t index = 0; index < context.DevCnt; ++index) {
        if (!context.Gone[index] && HasLeftTheBus(*context.UsbIntf[index])) {
            context.Gone[index] = true;
        }
    }
}

void AwaitReconnect(DeviceTable& context) {
    context.ReconnectLocation = context.CurrentUsbIntf ? context.CurrentUsbIntf->Location() : platform::UsbLocation{};
    context.WaitReconnectTovak = true;
}

bool IsCurrentDriveGone(const DeviceTable& context) {
    for (std::uint8_t index = 0; index < context.DevCnt; ++index) {
        if (context.UsbIntf[index] == context.CurrentUsbIntf) {
            return context.Gone[index];
        }
    }
    return false;
}

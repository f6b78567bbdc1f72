#pragma once

#include <libusb.h>

#include <cstdint>
#include <memory>

#include "platform/UsbBus.h"
#include "platform/UsbDevice.h"

namespace platform {

// A libusb context shared by the bus and every device opened through it: the context is ended only when
// the last of them lets go, so a device handle kept past the bus's registration still closes cleanly.
using LibusbContext = std::shared_ptr<libusb_context>;

// Time-out of every control transfer, so that a hung drive cannot block the application for good.
inline constexpr unsigned int kControlTransferTimeoutMs = 5000;

// The request status for a libusb result: success for a byte count, else the failure's own code.
RequestStatus RequestStatusFromLibusb(int result);

// Why libusb_open failed, in the terms the application acts on.
OpenFailure OpenFailureFromLibusb(int result);

// An opened device: control requests on endpoint 0. Destroying it closes the device.
class LibusbDevice final : public UsbDevice {
public:
    LibusbDevice(LibusbContext context, libusb_device_handle* handle, std::uint8_t serialNumberIndex);
    ~LibusbDevice() override;
    LibusbDevice(const LibusbDevice&) = delete;
    LibusbDevice& operator=(const LibusbDevice&) = delete;

    RequestStatus ControlRequest(const ControlSetup& setup, std::uint8_t* data) override;
    std::uint8_t SerialNumberStringIndex() const override { return serialNumberIndex_; }

private:
    LibusbContext context_;  // outlives handle_
    libusb_device_handle* handle_;
    std::uint8_t serialNumberIndex_;
};

}  // namespace platform

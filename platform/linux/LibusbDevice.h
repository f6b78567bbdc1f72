// SPDX-License-Identifier: GPL-3.0-or-later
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

// The request status for a libusb result: success for a byte count, else the failure's own code.
RequestStatus RequestStatusFromLibusb(int result);

// Why libusb_open failed, in the terms the application acts on.
OpenFailure OpenFailureFromLibusb(int result);

// The bus number and port path of a device, as sysfs writes them in its `busnum` and `devpath`.
UsbLocation UsbLocationOf(libusb_device* device);

// An opened device: control requests on endpoint 0. Destroying it closes the device.
class LibusbDevice final : public UsbDevice {
public:
    LibusbDevice(LibusbContext context, libusb_device_handle* handle, std::uint8_t serialNumberIndex);
    ~LibusbDevice() override;
    LibusbDevice(const LibusbDevice&) = delete;
    LibusbDevice& operator=(const LibusbDevice&) = delete;

    ControlResult ControlRequest(const ControlSetup& setup, std::uint8_t* data, RequestTimeout timeout) override;
    UsbLocation Location() const override { return location_; }
    std::uint8_t SerialNumberStringIndex() const override { return serialNumberIndex_; }

private:
    LibusbContext context_;  // outlives handle_
    libusb_device_handle* handle_;
    std::uint8_t serialNumberIndex_;
    UsbLocation location_;
};

}  // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LibusbDevice.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace platform {

// Translates libusb's results and device positions into the platform's own types, and sends
// control requests over an opened handle. The constructor takes over that handle and works out the
// location once, so asking for it later needs no libusb call. Each request's result goes through
// the status mapping, where a byte count, zero included, is success and a negative number is a
// failure.
RequestStatus RequestStatusFromLibusb(int result) {
    if (result >= 0) {
        return kStatusSuccess;
    }
    switch (result) {
        case LIBUSB_ERROR_NO_DEVICE:
            return kStatusNoDevice;
        case LIBUSB_ERROR_PIPE:
            return kStatusStall;
        case LIBUSB_ERROR_TIMEOUT:
            return kStatusTimeout;
        case LIBUSB_ERROR_IO:
            return kStatusIoError;
        case LIBUSB_ERROR_ACCESS:
            return kStatusNotPermitted;
        default:
            return kStatusOtherFailure;
    }
}

OpenFailure OpenFailureFromLibusb(int result) {
    switch (result) {
        case LIBUSB_SUCCESS:
            return OpenFailure::kNone;
        case LIBUSB_ERROR_ACCESS:
            return OpenFailure::kPermissionDenied;
        case LIBUSB_ERROR_BUSY:
            return OpenFailure::kBusy;
        default:
            return OpenFailure::kOther;
    }
}

UsbLocation UsbLocationOf(libusb_device* device) {
    // USB 3 allows seven tiers below the root hub.
    constexpr int kMaxPorts = 7;
    std::uint8_t ports[kMaxPorts] = {};
    const int count = libusb_get_port_numbers(device, ports, kMaxPorts);
    UsbLocation location{libusb_get_bus_number(device), {}};
    // A device on port 2 of a hub on port 4 of root port 1 gives "4.2" after the leading "1.", so
    // "1.4.2". A root hub has a count of 0 and an error is negative; both skip the loop and leave
    // the path empty.
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            location.portPath += '.';
        }
        location.portPath += std::to_string(ports[i]);
    }
    return location;
}

LibusbDevice::LibusbDevice(LibusbContext context, libusb_device_handle* handle, std::uint8_t serialNumberIndex)
    : context_(std::move(context)),
      handle_(handle),
      serialNumberIndex_(serialNumberIndex),
      location_(UsbLocationOf(libusb_get_device(handle))) {}

LibusbDevice::~LibusbDevice() {
    // This runs before the members are destroyed, so context_ still keeps the libusb context alive
    // while the handle closes.
    libusb_close(handle_);
}

ControlResult LibusbDevice::ControlRequest(const ControlSetup& setup, std::uint8_t* data, RequestTimeout timeout) {
    // libusb takes 0 as no limit at all: every request has one of at least a millisecond.
    const auto milliseconds =
        std::clamp<RequestTimeout::rep>(timeout.count(), 1, std::numeric_limits<unsigned int>::max());
    // The buffer must hold wLength bytes: libusb reads or fills it according to the direction bit
    // in bmRequestType.
    const int result = libusb_control_transfer(handle_,
                                               setup.bmRequestType,
                                               setup.bRequest,
                                               setup.wValue,
                                               setup.wIndex,
                                               data,
                                               setup.wLength,
                                               static_cast<unsigned int>(milliseconds));
    // A result of 18 becomes success with 18 bytes, a timeout becomes kStatusTimeout with 0. The
    // count fits 16 bits because it cannot exceed wLength.
    return {RequestStatusFromLibusb(result), static_cast<std::uint16_t>(result > 0 ? result : 0)};
}

}  // namespace platform

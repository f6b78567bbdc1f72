// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Status of a USB request: 0 is success; every other value is a failure.
using RequestStatus = std::int32_t;

inline constexpr RequestStatus kStatusSuccess = 0;
// The device has gone from the bus.
inline constexpr RequestStatus kStatusNoDevice = static_cast<RequestStatus>(0xE00002C0u);
// Other failures, each with its own code so that a caller can tell them apart.
inline constexpr RequestStatus kStatusStall = static_cast<RequestStatus>(0xE0004051u);
inline constexpr RequestStatus kStatusTimeout = static_cast<RequestStatus>(0xE0004061u);
inline constexpr RequestStatus kStatusIoError = static_cast<RequestStatus>(0xE00002CAu);
inline constexpr RequestStatus kStatusNotPermitted = static_cast<RequestStatus>(0xE00002E2u);
// A device-to-host request that returned fewer bytes than the record it fills: the unfilled rest is not data.
inline constexpr RequestStatus kStatusShortRead = static_cast<RequestStatus>(0xE00002E7u);
// Any other failure of the USB stack (out of memory, an overflowing reply, an interrupted wait).
inline constexpr RequestStatus kStatusOtherFailure = static_cast<RequestStatus>(0xE00002BCu);

// The eight-byte setup packet of a control transfer, held in host order.
struct ControlSetup {
    std::uint8_t bmRequestType = 0;
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;

    bool IsDeviceToHost() const { return (bmRequestType & 0x80) != 0; }
    friend bool operator==(const ControlSetup&, const ControlSetup&) = default;
};

// What one control request did: its status and how many bytes of the data stage moved (for a device-to-host
// request, how many the device sent; it may send fewer than wLength and still succeed).
struct ControlResult {
    RequestStatus status = kStatusSuccess;
    std::uint16_t transferred = 0;
    friend bool operator==(const ControlResult&, const ControlResult&) = default;
};

// How long a request may take before it is abandoned with kStatusTimeout.
using RequestTimeout = std::chrono::milliseconds;

// Where a device hangs in the computer's USB tree: its bus number and the ports from the root hub down,
// written as the kernel writes a device's `devpath` ("1.4.2"). Two devices that are attached at the same time
// never share one; serial numbers may.
struct UsbLocation {
    std::uint8_t busNumber = 0;
    std::string portPath;

    // False when the backend cannot tell where the device hangs.
    bool Known() const { return busNumber != 0 && !portPath.empty(); }
    friend bool operator==(const UsbLocation&, const UsbLocation&) = default;
};

// An opened USB device that carries control requests on endpoint 0.
class UsbDevice {
public:
    virtual ~UsbDevice() = default;

    // Sends one control request. `data` holds wLength bytes: filled by the device for a device-to-host
    // request, sent to it otherwise; it may be null when wLength is 0. Blocks until the transfer ends or
    // `timeout` has passed. A failed or short read leaves `data` as it was beyond what the device sent.
    virtual ControlResult ControlRequest(const ControlSetup& setup, std::uint8_t* data, RequestTimeout timeout) = 0;

    // Where the device hangs on the bus, for finding its node in the device tree.
    virtual UsbLocation Location() const = 0;

    // Index of the serial-number string in the device descriptor (0 when the device has none).
    virtual std::uint8_t SerialNumberStringIndex() const = 0;
};

using UsbDeviceHandle = std::shared_ptr<UsbDevice>;

}  // namespace platform

#pragma once

#include <cstdint>
#include <memory>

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

// An opened USB device that carries control requests on endpoint 0.
class UsbDevice {
public:
    virtual ~UsbDevice() = default;

    // Sends one control request. `data` holds wLength bytes: filled by the device for a device-to-host
    // request, sent to it otherwise; it may be null when wLength is 0. Blocks until the transfer ends or
    // times out. A failed read leaves `data` as it was up to what the device sent.
    virtual RequestStatus ControlRequest(const ControlSetup& setup, std::uint8_t* data) = 0;

    // Index of the serial-number string in the device descriptor (0 when the device has none).
    virtual std::uint8_t SerialNumberStringIndex() const = 0;
};

using UsbDeviceHandle = std::shared_ptr<UsbDevice>;

}  // namespace platform

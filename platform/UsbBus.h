// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/UsbDevice.h"

namespace platform {

// Why a matching device could not be opened.
enum class OpenFailure {
    kNone,
    kPermissionDenied,  // the user lacks access to the device node
    kBusy,              // another program holds the device
    kOther,
};

// A matching device that has arrived on the bus and has not been opened yet.
class UsbArrival {
public:
    virtual ~UsbArrival() = default;

    virtual std::uint16_t VendorId() const = 0;
    virtual std::uint16_t ProductId() const = 0;
    virtual std::uint16_t ReleaseNumber() const = 0;

    // Opens the device for control requests. Returns null and sets `failure` when it cannot be opened.
    virtual UsbDeviceHandle Open(OpenFailure& failure) = 0;
};

// Hears of arrivals and removals of matching devices, on the event loop in its default mode.
class UsbListener {
public:
    virtual ~UsbListener() = default;
    virtual void UsbDeviceArrived(UsbArrival& arrival) = 0;
    virtual void UsbDeviceRemoved() = 0;
};

// Hot-plug registration for devices with one vendor and product ID.
class UsbBus {
public:
    virtual ~UsbBus() = default;

    // Registers `listener` for the devices with these IDs. The devices already attached are reported to the
    // listener before this call returns, in the order the bus lists them. Returns 0, or -1 when the bus
    // cannot be reached (no device is then ever reported).
    virtual int Register(std::uint16_t vendorId, std::uint16_t productId, UsbListener& listener) = 0;

    // Ends the registration; no notice follows. Safe to call when not registered.
    virtual void Unregister() = 0;
};

}  // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/EventLoop.h"
#include "platform/UsbBus.h"

// The drives found on the bus during this run, in arrival order, and the one the application works with.
struct DeviceTable {
    static constexpr std::uint8_t kMaxDevices = 8;

    std::uint8_t DevCnt = 0;
    std::array<std::uint16_t, kMaxDevices> FoundPid{};
    std::array<std::string, kMaxDevices> UsbSerial{};
    std::array<platform::UsbDeviceHandle, kMaxDevices> UsbIntf{};
    platform::UsbDeviceHandle CurrentUsbIntf;
    std::uint8_t SelectedTovakIndex = 0;
    bool WaitReconnectTovak = false;
    // Where the drive told to reconnect hung on the bus. It comes back there, where a drive with the same serial
    // number plugged in meanwhile cannot be.
    platform::UsbLocation ReconnectLocation;
    // Entries whose device has left the bus. An entry is kept, so that its index names the same drive for
    // the whole run; the drive's return with the same serial number takes the entry again.
    std::array<bool, kMaxDevices> Gone{};
    // Matching drives seen that this user may not open (no access to the device node).
    int PermissionDeniedCount = 0;
};

// Registers for arrivals and removals of the drive on `bus`. The drives already attached are in `table`
// when it returns. SIGINT then tears the registration down. Returns 0, or -1 when the bus cannot be reached.
// `changed` runs after every arrival and removal has been taken into the table.
int SetupMatchingNotification(platform::UsbBus& bus,
                              platform::EventLoop& loop,
                              std::uint16_t vendorId,
                              std::uint16_t productId,
                              DeviceTable& context,
                              std::function<void()> changed = {});

// Opens an arrived drive, reads its serial number and records it (see the table rules in the source).
void UsbDeviceAdded(DeviceTable& context, platform::UsbArrival& arrival);

// A matching device has left the bus: marks the entries whose device answers no more.
void UsbDeviceRemoved(DeviceTable& context);

// The current drive has been told to reconnect: from now on it is awaited by its serial number at the place on
// the bus where it hangs now.
void AwaitReconnect(DeviceTable& context);

// True when the current drive's entry is marked gone.
bool IsCurrentDriveGone(const DeviceTable& context);

// The serial number carried by a string descriptor: the low byte of each UTF-16 code unit, at most 63
// characters, never more than `received` bytes of the descriptor, up to the first zero.
std::string SerialFromStringDescriptor(const std::uint8_t* descriptor, std::size_t received);

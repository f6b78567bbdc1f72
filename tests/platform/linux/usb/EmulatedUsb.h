// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/UsbDevice.h"

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace usbtest {

// One control transfer as it reached the emulated device.
struct ReceivedRequest {
    platform::ControlSetup setup;
    std::vector<std::uint8_t> data;  // the data stage of a host-to-device request
};

struct DeviceIdentity {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t releaseNumber = 0;
    std::uint8_t serialNumberIndex = 0;
    // The root hub's port the device is plugged into; 0 puts the device itself at the root of its bus.
    std::uint8_t port = 0;
};

// The control endpoint of one emulated device, as usbfs shows it: control URBs are submitted, completed at
// once and reaped. Its handler runs on umockdev's own thread, so every member is guarded.
class EmulatedDevice {
public:
    // Bytes a device-to-host request is answered with (cut to wLength).
    using Responder = std::function<std::vector<std::uint8_t>(const platform::ControlSetup&)>;

    void SetResponder(Responder responder);
    // Every following URB completes with this usbfs status (a negative errno), 0 for success.
    void SetUrbStatus(int status);
    // From now on the device is gone from the bus: submissions fail with ENODEV.
    void Unplug();
    // While set, submitted URBs are never completed by the device; only their cancellation ends them.
    void SetSilent(bool silent);
    std::vector<ReceivedRequest> Received() const;

    // umockdev's "handle-ioctl" signal.
    static int HandleIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);

private:
    void Submit(UMockdevIoctlClient* client);
    void Discard(UMockdevIoctlClient* client);
    void Reap(UMockdevIoctlClient* client);

    mutable std::mutex mutex_;
    Responder responder_;
    int urbStatus_ = 0;
    bool unplugged_ = false;
    bool silent_ = false;
    std::deque<UMockdevIoctlData*> unanswered_;  // submitted URBs that a silent device holds
    std::vector<ReceivedRequest> received_;
    std::deque<UMockdevIoctlData*> completed_;  // submitted URBs waiting to be reaped
};

// A umockdev test bed holding emulated USB devices, each on its own bus. Needs the umockdev preload
// library (run under umockdev-wrapper). Creating it points sysfs, /dev and udev events at the test bed.
class EmulatedUsb {
public:
    EmulatedUsb();
    ~EmulatedUsb();
    EmulatedUsb(const EmulatedUsb&) = delete;
    EmulatedUsb& operator=(const EmulatedUsb&) = delete;

    // Adds a device, its ioctl handler attached before the device appears. Returns its control endpoint.
    EmulatedDevice& Add(const DeviceIdentity& identity);
    // Sends the removal event of the device that `Add` returned and unplugs it.
    void Remove(EmulatedDevice& device);

private:
    struct Attached;

    UMockdevTestbed* testbed_;
    std::vector<std::unique_ptr<Attached>> devices_;
};

}  // namespace usbtest

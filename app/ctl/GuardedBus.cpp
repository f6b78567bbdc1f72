// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ctl/GuardedBus.h"

#include <csignal>

namespace ctl {

namespace {

// Holds SIGINT for as long as it lives; a Ctrl-C that came meanwhile is delivered when it ends.
class InterruptHeld {
public:
    InterruptHeld() {
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        ::sigprocmask(SIG_BLOCK, &interrupt, &before_);
    }
    // Puts back the mask found at the start instead of simply unblocking SIGINT, so a caller that
    // already held it keeps it held. Several Ctrl-C presses during the hold arrive as one, as
    // pending signals of this kind are not counted.
    ~InterruptHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    InterruptHeld(const InterruptHeld&) = delete;
    InterruptHeld& operator=(const InterruptHeld&) = delete;

private:
    sigset_t before_{};
};

class GuardedDevice : public platform::UsbDevice {
public:
    GuardedDevice(platform::UsbDeviceHandle device, const std::function<void()>& beforeRequest)
        : device_(std::move(device)), beforeRequest_(beforeRequest) {}

    platform::ControlResult ControlRequest(const platform::ControlSetup& setup,
                                           std::uint8_t* data,
                                           platform::RequestTimeout timeout) override {
        // Must come before the hook and the request: it is destroyed last, after the result is
        // there, and also when the hook throws.
        InterruptHeld held;
        // An empty hook is allowed; calling an empty std::function would throw.
        if (beforeRequest_) {
            beforeRequest_();
        }
        return device_->ControlRequest(setup, data, timeout);
    }
    platform::UsbLocation Location() const override { return device_->Location(); }
    std::uint8_t SerialNumberStringIndex() const override { return device_->SerialNumberStringIndex(); }

private:
    platform::UsbDeviceHandle device_;
    // Refers to the hook stored in the GuardedBus, which therefore has to outlive every device
    // opened through it.
    const std::function<void()>& beforeRequest_;
};

class GuardedArrival : public platform::UsbArrival {
public:
    GuardedArrival(platform::UsbArrival& arrival, const std::function<void()>& beforeRequest)
        : arrival_(arrival), beforeRequest_(beforeRequest) {}

    std::uint16_t VendorId() const override { return arrival_.VendorId(); }
    std::uint16_t ProductId() const override { return arrival_.ProductId(); }
    std::uint16_t ReleaseNumber() const override { return arrival_.ReleaseNumber(); }
    platform::UsbDeviceHandle Open(platform::OpenFailure& failure) override {
        auto device = arrival_.Open(failure);
        // A failed open stays a null handle; wrapped, it would look like a device to the caller.
        if (!device) {
            return device;
        }
        return std::make_shared<GuardedDevice>(std::move(device), beforeRequest_);
    }

private:
    platform::UsbArrival& arrival_;
    const std::function<void()>& beforeRequest_;
};

}  // namespace

GuardedBus::GuardedBus(platform::UsbBus& bus, std::function<void()> beforeRequest)
    : bus_(bus), beforeRequest_(std::move(beforeRequest)) {}

int GuardedBus::Register(std::uint16_t vendorId, std::uint16_t productId, platform::UsbListener& listener) {
    // Set before the inner call, so that an arrival reported from within Register already finds
    // its listener.
    listener_ = &listener;
    return bus_.Register(vendorId, productId, *this);
}

void GuardedBus::UsbDeviceArrived(platform::UsbArrival& arrival) {
    // Lives only for this callback, so the listener must not keep the arrival. A device it opened
    // may be kept, as the handle shares ownership of it.
    GuardedArrival guarded(arrival, beforeRequest_);
    listener_->UsbDeviceArrived(guarded);
}

void GuardedBus::UsbDeviceRemoved() {
    listener_->UsbDeviceRemoved();
}

}  // namespace ctl

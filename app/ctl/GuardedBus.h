// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "platform/UsbBus.h"

namespace ctl {

// A bus whose devices send every request whole: Ctrl-C is held while a request is on its way and takes
// effect between two requests, never in the middle of one. `beforeRequest` runs first, inside the same
// shelter (the simulated world looks at its plugs there).
class GuardedBus : public platform::UsbBus, private platform::UsbListener {
public:
    GuardedBus(platform::UsbBus& bus, std::function<void()> beforeRequest);

    int Register(std::uint16_t vendorId, std::uint16_t productId, platform::UsbListener& listener) override;
    void Unregister() override { bus_.Unregister(); }

private:
    void UsbDeviceArrived(platform::UsbArrival& arrival) override;
    void UsbDeviceRemoved() override;

    platform::UsbBus& bus_;
    std::function<void()> beforeRequest_;
    platform::UsbListener* listener_ = nullptr;
};

}  // namespace ctl

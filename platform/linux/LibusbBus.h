// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

#include "platform/EventLoop.h"
#include "platform/UsbBus.h"

namespace platform {

// Hot-plug registration over libusb-1.0. libusb's file descriptors are watched from the Qt event loop of
// the calling thread, so a QCoreApplication must exist before Register is called. Arrivals and departures
// reach the listener through `loop` in its default mode; the drives attached at registration are reported
// before Register returns.
class LibusbBus final : public UsbBus {
public:
    explicit LibusbBus(EventLoop& loop);
    ~LibusbBus() override;
    LibusbBus(const LibusbBus&) = delete;
    LibusbBus& operator=(const LibusbBus&) = delete;

    // Returns -1 when libusb cannot be initialised. Where libusb has no hot-plug support, the attached
    // drives are listed once and reported, and no later arrival is heard of.
    int Register(std::uint16_t vendorId, std::uint16_t productId, UsbListener& listener) override;
    void Unregister() override;

private:
    class Registration;

    EventLoop& loop_;
    std::shared_ptr<Registration> registration_;
};

}  // namespace platform

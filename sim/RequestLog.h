// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/UsbDevice.h"

namespace sim {

// One control request as the simulated drive saw it.
struct LoggedRequest {
    platform::UnixSeconds time = 0;
    platform::ControlSetup setup;
    // The bytes sent for a host-to-device request; the bytes returned for a device-to-host one.
    std::vector<std::uint8_t> data;
    platform::RequestStatus status = platform::kStatusSuccess;
    friend bool operator==(const LoggedRequest&, const LoggedRequest&) = default;
};

// One line, without its end: the moment, the setup fields, the data stage and the status, all in hex
// except the moment, e.g. "1700000000 C0 C0 0000 0000 0024 data=... status=00000000".
std::string FormatLoggedRequest(const LoggedRequest& request);

}  // namespace sim

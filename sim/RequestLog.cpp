// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/RequestLog.h"

#include <cstdio>

#include "sim/Hex.h"

namespace sim {

// Builds one log line by joining the decimal time, the fixed-width setup fields, the data and the
// status. The setup and status pieces bring their own leading space.
std::string FormatLoggedRequest(const LoggedRequest& request) {
    char setup[64];
    std::snprintf(setup,
                  sizeof setup,
                  " %02X %02X %04X %04X %04X",
                  unsigned{request.setup.bmRequestType},
                  unsigned{request.setup.bRequest},
                  unsigned{request.setup.wValue},
                  unsigned{request.setup.wIndex},
                  unsigned{request.setup.wLength});
    char status[32];
    std::snprintf(status, sizeof status, " status=%08X", static_cast<unsigned>(request.status));
    // The dash keeps the data field from being blank when no bytes were transferred.
    const std::string data = request.data.empty() ? "-" : ToHex(request.data);
    return std::to_string(request.time) + setup + " data=" + data + status;
}

}  // namespace sim

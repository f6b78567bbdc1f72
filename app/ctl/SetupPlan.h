// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"

namespace ctl {

// The first setup of a blank drive as a plan file gives it (see tovakctl(1)).
struct SetupPlan {
    struct Area {
        std::uint64_t megabytes = 0;
        bool secure = false;
    };
    std::vector<Area> areas;
    bool twoPasswords = false;
    std::uint8_t trials = 0;  // of the second password; 0 with one password
    KeyChoice key = KeyChoice::kMadeByDrive;
    std::uint32_t erasePeriodSeconds = 0;
    std::uint16_t idleLockPeriodSeconds = 0;
    bool showRemainingTime = false;

    bool HasSecureArea() const;
};

// The plan of a JSON document; nullopt with what is wrong in `error`, one line.
std::optional<SetupPlan> ParseSetupPlan(const std::string& document, std::string& error);

}  // namespace ctl

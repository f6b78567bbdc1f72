// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceRecords.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"

namespace ctl {

// What `list` tells of one drive; a record that could not be read is missing.
struct ListedDrive {
    std::string serial;
    std::string busLocation;  // "<bus>-<ports>", as the kernel names USB devices
    std::optional<tovak::DeviceStatusRecord> status;
    std::optional<tovak::TimeStatusRecord> time;
};

// One area of the drive's area table, in table order from disk 1.
struct AreaReport {
    int disk = 0;
    std::uint8_t type = 0;
    bool undivided = false;
    std::uint64_t bytes = 0;
    std::string blockDevice;  // "/dev/sdX", or empty when the computer shows no disk for it
};

// What `status` tells of one drive.
struct StatusReport {
    ListedDrive drive;
    std::vector<AreaReport> areas;
    bool showRemainingTime = false;
};

// The security state in the owner's words.
std::string SecurityStateWords(const tovak::DeviceStatusRecord& status, const platform::StringTable& strings);

// What `list --json` prints for a bus without the drive.
inline constexpr char kNoDrivesJson[] = "{\n    \"drives\": [\n    ]\n}\n";

// One line a drive.
std::string ListText(const std::vector<ListedDrive>& drives, const platform::StringTable& strings);
// {"drives": [{"serial", "bus_location", "security_state", "second_password", "clock_valid"}]}.
std::string ListJson(const std::vector<ListedDrive>& drives);

// One line a fact, each after its label.
std::string StatusText(const StatusReport& report, const platform::Clock& clock, const platform::StringTable& strings);
// The fields of `list` and "drive_clock", "computer_clock" (ISO 8601 with offset), "areas" ([{"disk", "type",
// "size" in bytes, "block_device"}]), "erase_period" and "idle_lock_period" (seconds, 0 off), "time_left"
// (seconds, null with auto-clear off), "erase_expired", "show_remaining_time".
std::string StatusJson(const StatusReport& report, const platform::Clock& clock);

// A window's label without its access key and colon: "Erase a&fter:" is "Erase after".
std::string WindowLabel(const platform::StringTable& strings, std::string_view key);

// Seconds left before the key is erased; none when auto-clear is off.
std::optional<std::uint32_t> TimeLeft(const tovak::TimeStatusRecord& time);

}  // namespace ctl

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "sim/DriveState.h"

// The text form of a drive's state: one `name = value` line per field, byte fields in hex, the hint store
// as `hint OFFSET = HEX` lines for its non-zero 32-byte rows. Lines starting with '#' are comments.
namespace sim {

std::string FormatDriveState(const DriveState& state);
// Fills `state` from `text`; on a malformed text returns false with `error` naming the line.
bool ParseDriveState(std::string_view text, DriveState& state, std::string& error);

bool LoadDriveState(const std::filesystem::path& file, DriveState& state, std::string& error);
// Writes a temporary file beside `file` and renames it over `file`, so a reader never sees half a state.
bool SaveDriveState(const std::filesystem::path& file, const DriveState& state, std::string& error);

}  // namespace sim

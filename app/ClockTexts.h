// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "device/DeviceRecords.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"

// The clock and remaining-time texts that the windows show.

// "yyyy/MM/dd HH:mm:ss" of the fields.
std::string DateTimeText(const platform::CalendarFields& fields);

// The drive's clock (kept in UTC) in the computer's time zone, shifted by the zone's offset at `now`; the
// invalid-clock text when the drive says its clock is invalid or its fields form no date and time.
std::string DriveClockText(const tovak::TimeStatusRecord& record,
                           const platform::Clock& clock,
                           const platform::StringTable& strings);

// The time left before auto-clear in days, hours and minutes (seconds dropped), or the expired text.
std::string RemainingTimeText(const tovak::TimeStatusRecord& record, const platform::StringTable& strings);

// A span of time in days, hours and minutes (seconds dropped), as the remaining time is written.
std::string DurationText(std::uint32_t seconds, const platform::StringTable& strings);

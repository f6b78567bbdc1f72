// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace platform {

// Gregorian calendar fields of one moment in one time zone.
struct CalendarFields {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;    // 1-31
    int hour = 0;   // 0-23
    int minute = 0;
    int second = 0;
    friend bool operator==(const CalendarFields&, const CalendarFields&) = default;
};

// Seconds since 1970-01-01 00:00:00 UTC.
using UnixSeconds = std::int64_t;

class Clock {
public:
    virtual ~Clock() = default;
    virtual UnixSeconds Now() const = 0;
    virtual CalendarFields LocalFields(UnixSeconds moment) const = 0;
    virtual CalendarFields UtcFields(UnixSeconds moment) const = 0;
    // Blocks the caller (and with it the event loop) for whole seconds.
    virtual void SleepSeconds(int seconds) = 0;
};

}  // namespace platform

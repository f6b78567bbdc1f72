// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SystemClock.h"

#include <ctime>
#include <thread>

namespace platform {
namespace {

// Reads the system time and turns Unix seconds into calendar fields, local or UTC, both through
// FromTm: tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
CalendarFields FromTm(const std::tm& tm) {
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

UnixSeconds SystemClock::Now() const {
    return static_cast<UnixSeconds>(std::time(nullptr));
}

CalendarFields SystemClock::LocalFields(UnixSeconds moment) const {
    const auto time = static_cast<std::time_t>(moment);
    std::tm tm{};
    // Fills the caller's own tm, so calls share no static result.
    localtime_r(&time, &tm);
    return FromTm(tm);
}

CalendarFields SystemClock::UtcFields(UnixSeconds moment) const {
    const auto time = static_cast<std::time_t>(moment);
    std::tm tm{};
    gmtime_r(&time, &tm);
    return FromTm(tm);
}

void SystemClock::SleepSeconds(int seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

}  // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ClockTexts.h"

#include <cstdio>

#include "platform/Calendar.h"

namespace {

// Years divisible by 100 are leap years only when 400 divides them too: 2000 and 2024 pass, 1900
// does not.
bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month is checked first because it indexes the table of days; a month of 0 or 13 would read
// outside it.
bool FormsADateAndTime(const tovak::TimeStatusRecord& record) {
    constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int month = record.ClockMonth();
    if (month < 1 || month > 12) {
        return false;
    }
    // February 2024 gives 28 + 1 = 29 days, February 2023 gives 28.
    const int days = kDaysInMonth[month - 1] + (month == 2 && IsLeapYear(record.ClockYear()) ? 1 : 0);
    return record.ClockDay() >= 1 && record.ClockDay() <= days && record.ClockHour() < 24 &&
           record.ClockMinute() < 60 && record.ClockSecond() < 60;
}

}  // namespace

std::string DateTimeText(const platform::CalendarFields& fields) {
    // snprintf is given the buffer's size, so odd field values can only cut the text short, never
    // overrun it.
    char text[48];
    std::snprintf(text,
                  sizeof text,
                  "%4d/%02d/%02d %02d:%02d:%02d",
                  fields.year,
                  fields.month,
                  fields.day,
                  fields.hour,
                  fields.minute,
                  fields.second);
    return text;
}

std::string DriveClockText(const tovak::TimeStatusRecord& record,
                           const platform::Clock& clock,
                           const platform::StringTable& strings) {
    if (record.ClockInvalid() || !FormsADateAndTime(record)) {
        return strings.Text("IDS_ERR_TIME_STATUS_INVALID");
    }
    const auto now = clock.Now();
    // The local fields are read back as if they were UTC, so the difference from `now` is the
    // zone's offset: 32400 for a zone nine hours ahead.
    const auto localOffset = platform::UnixSecondsFromUtc(clock.LocalFields(now)) - now;
    const platform::CalendarFields driveUtc{record.ClockYear(),
                                            record.ClockMonth(),
                                            record.ClockDay(),
                                            record.ClockHour(),
                                            record.ClockMinute(),
                                            record.ClockSecond()};
    // The offset is added in seconds, not to the hour field, so that day, month and year carry:
    // 23:30 UTC plus 32400 becomes 08:30 of the next day.
    return DateTimeText(platform::UtcFieldsFromUnixSeconds(platform::UnixSecondsFromUtc(driveUtc) + localOffset));
}

std::string RemainingTimeText(const tovak::TimeStatusRecord& record, const platform::StringTable& strings) {
    // Expiry is tested first; the remaining seconds are not used once it is set.
    if (record.EraseExpired()) {
        return strings.Text("IDS_EXPIRED");
    }
    return DurationText(record.RemainingSeconds(), strings);
}

std::string DurationText(std::uint32_t seconds, const platform::StringTable& strings) {
    std::uint32_t remaining = seconds;
    std::string text;
    // Each unit takes its share and leaves the rest to the next: 93784 seconds are 1 day, then
    // 7384 left make 2 hours, then 184 left make 3 minutes.
    const std::uint32_t days = remaining / 86400;
    if (days != 0) {
        remaining -= days * 86400;
        text += strings.CountText("IDS_COUNT_DAYS", static_cast<int>(days)) + " ";
    }
    const std::uint32_t hours = remaining / 3600;
    if (hours != 0) {
        remaining -= hours * 3600;
        text += strings.CountText("IDS_COUNT_HOURS", static_cast<int>(hours)) + " ";
    }
    // Days and hours are left out when zero, but the minutes are written even then, so 59 seconds
    // still gives a text, with 0 minutes.
    return text + strings.CountText("IDS_COUNT_MIN", static_cast<int>(remaining / 60));
}

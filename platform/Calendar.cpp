// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Calendar.h"

#include <cstdint>

namespace platform {
namespace {

// Converts between UTC seconds and calendar fields by way of a day number. Both directions count
// years from 1 March, which puts the leap day last, and work in eras of 400 years, or 146097 days;
// 719468 is the number of days from 0000-03-01 to 1970-01-01. The fields are not range-checked.
constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a Gregorian date, and back (the proleptic calendar, valid for all years).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    // Division truncates towards zero, so negative years are shifted first: year -1 gives era -1
    // and year 399 within it.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Months count from March as 0: 1 April gives (153 + 2) / 5 = 31, the length of March.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

CalendarFields CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // The corrections take out leap days, so the era's last day, 146096, still gives year 399 and
    // not 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    CalendarFields fields;
    fields.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    fields.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    fields.year = static_cast<int>(yearOfEra + era * 400 + (fields.month <= 2 ? 1 : 0));
    return fields;
}

}  // namespace

CalendarFields UtcFieldsFromUnixSeconds(UnixSeconds moment) {
    std::int64_t days = moment / kSecondsPerDay;
    std::int64_t secondOfDay = moment % kSecondsPerDay;
    // The remainder is negative before 1970: moment -1 becomes second 86399 of day -1, which is
    // 1969-12-31 23:59:59.
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    CalendarFields fields = CivilFromDays(days);
    fields.hour = static_cast<int>(secondOfDay / 3600);
    fields.minute = static_cast<int>(secondOfDay / 60 % 60);
    fields.second = static_cast<int>(secondOfDay % 60);
    return fields;
}

UnixSeconds UnixSecondsFromUtc(const CalendarFields& fields) {
    return DaysFromCivil(fields.year, fields.month, fields.day) * kSecondsPerDay + fields.hour * 3600 +
           fields.minute * 60 + fields.second;
}

}  // namespace platform

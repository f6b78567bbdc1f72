// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless/VirtualClock.h"

#include "platform/Calendar.h"

namespace platform {
// Both conversions share the UTC calculation; local time first adds the offset, so moment 0 with
// offset 3600 reads 01:00.
CalendarFields VirtualClock::LocalFields(UnixSeconds moment) const {
    return UtcFieldsFromUnixSeconds(moment + utcOffsetSeconds_);
}

CalendarFields VirtualClock::UtcFields(UnixSeconds moment) const {
    return UtcFieldsFromUnixSeconds(moment);
}

void VirtualClock::SleepSeconds(int seconds) {
    // Zero and negative sleeps are recorded too, whereas Advance leaves no entry.
    sleeps_.push_back(seconds);
    now_ += seconds;
}

}  // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Clock.h"

namespace platform {

// The computer's clock; local fields follow the time zone of the process (TZ honoured).
class SystemClock : public Clock {
public:
    UnixSeconds Now() const override;
    CalendarFields LocalFields(UnixSeconds moment) const override;
    CalendarFields UtcFields(UnixSeconds moment) const override;
    void SleepSeconds(int seconds) override;
};

}  // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "platform/Clock.h"

namespace platform {

// A clock that moves only when told to, in a time zone with a fixed offset from UTC. Sleeping advances
// it at once, so nothing waits for real.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(UnixSeconds start = 0, int utcOffsetSeconds = 0)
        : now_(start), utcOffsetSeconds_(utcOffsetSeconds) {}

    UnixSeconds Now() const override { return now_; }
    CalendarFields LocalFields(UnixSeconds moment) const override;
    CalendarFields UtcFields(UnixSeconds moment) const override;
    void SleepSeconds(int seconds) override;

    void Advance(int seconds) { now_ += seconds; }
    void Set(UnixSeconds moment) { now_ = moment; }
    void SetUtcOffset(int seconds) { utcOffsetSeconds_ = seconds; }
    // Every sleep taken, in order.
    const std::vector<int>& Sleeps() const { return sleeps_; }

private:
    UnixSeconds now_;
    int utcOffsetSeconds_;
    std::vector<int> sleeps_;
};

}  // namespace platform

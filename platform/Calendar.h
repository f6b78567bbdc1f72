// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Clock.h"

namespace platform {

// Gregorian calendar arithmetic on UTC, for every year.
// The moment of the given UTC calendar fields.
UnixSeconds UnixSecondsFromUtc(const CalendarFields& fields);
// The UTC calendar fields of a moment.
CalendarFields UtcFieldsFromUnixSeconds(UnixSeconds moment);

}  // namespace platform

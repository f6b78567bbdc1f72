// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Toolkit.h"

// The rules of the password dialogs' fields. Password text is 1 to 32 characters that each have one byte in
// the password encoding.
namespace password_rules {

// The entry field holds password text, and its confirmation field the same text.
bool IsConfirmed(const platform::Window& window, std::string_view entry, std::string_view again);
// The field holds password text.
bool HoldsPassword(const platform::Window& window, std::string_view field);
// The trials field holds decimal digits only, making a number from 1 to 99.
bool TrialsInRange(const platform::Window& window, std::string_view field);
// The number of trials of the second password lies from 1 to 99.
bool TrialsAllowed(std::int64_t trials);
// The number that the field's leading decimal digits make, 0 for none; the largest 32-bit value when longer.
std::int32_t LeadingNumber(const platform::Window& window, std::string_view field);

}  // namespace password_rules

#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Toolkit.h"

// The rules of the password dialogs' fields. Single-byte text has one byte per character in the password
// encoding (the empty text is single-byte); password text is single-byte text of 1 to 32 characters.
namespace password_rules {

bool IsSingleByteText(std::string_view text);
bool IsPasswordText(std::string_view text);
// The entry field holds password text, its confirmation single-byte text, and the two are equal.
bool IsConfirmed(const platform::Window& window, std::string_view entry, std::string_view again);
// The field holds password text.
bool HoldsPassword(const platform::Window& window, std::string_view field);
// The trials field's text as a number when it is decimal digits only, else 0.
std::int32_t TrialsValue(const platform::Window& window, std::string_view field);
bool TrialsInRange(const platform::Window& window, std::string_view field);
// The number that the field's leading decimal digits make, 0 for none; the largest 32-bit value when longer.
std::int32_t LeadingNumber(const platform::Window& window, std::string_view field);

}  // namespace password_rules

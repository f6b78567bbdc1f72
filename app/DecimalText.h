// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

// The number that the text's leading decimal digits make, 0 for none. A number above `ceiling` is kept at
// `ceiling`, so that a long run of digits can never wrap.
inline std::uint64_t LeadingDigitsValue(std::string_view text, std::uint64_t ceiling) {
    std::uint64_t value = 0;
    for (const char character : text) {
        if (character < '0' || character > '9') {
            break;
        }
        const auto digit = static_cast<std::uint64_t>(character - '0');
        if (digit > ceiling || value > (ceiling - digit) / 10) {
            return ceiling;
        }
        value = value * 10 + digit;
    }
    return value;
}

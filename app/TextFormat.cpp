// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TextFormat.h"

#include <vector>

// Scans the format once from left to right and appends each argument without scanning it again, so
// a "%1" inside an argument stays plain text.
std::string FormatText(std::string_view format, std::initializer_list<std::string> arguments) {
    const std::vector<std::string> values(arguments);
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const bool marker = format[i] == '%' && i + 1 < format.size();
        if (marker && format[i + 1] == '%') {
            text.push_back('%');
            ++i;
            continue;
        }
        if (marker && format[i + 1] >= '1' && format[i + 1] <= '9') {
            const auto index = static_cast<std::size_t>(format[i + 1] - '1');
            // With two arguments, "%3" gives index 2 and fails here, so its characters are copied
            // unchanged.
            if (index < values.size()) {
                text += values[index];
                ++i;
                continue;
            }
        }
        text.push_back(format[i]);
    }
    return text;
}

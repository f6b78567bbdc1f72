// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The application's localised texts by key. A key without a text comes back as the key itself.
class StringTable {
public:
    virtual ~StringTable() = default;
    virtual std::string Text(std::string_view key) const = 0;
    // The text of a count: the plural form that the language gives `count`, with %n replaced by the count.
    virtual std::string CountText(std::string_view key, int count) const = 0;
};

}  // namespace platform

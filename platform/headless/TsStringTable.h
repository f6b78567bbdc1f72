// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/StringTable.h"

namespace platform {

// The texts of one translation source file (.ts, id-based), read into memory as Qt's lrelease -idbased
// compiles them: the finished translations, the unfinished ones with the source text for a missing form, and
// nothing for a vanished or obsolete one. A numerus message keeps its plural forms. Tests see the same texts
// as the owner.
class TsStringTable : public StringTable {
public:
    explicit TsStringTable(const std::string& tsPath);
    std::string Text(std::string_view key) const override;
    std::string CountText(std::string_view key, int count) const override;
    std::size_t Size() const { return texts_.size(); }

private:
    // One form for a plain message; the plural forms, in the language's order, for a numerus one.
    std::map<std::string, std::vector<std::string>, std::less<>> texts_;
};

}  // namespace platform

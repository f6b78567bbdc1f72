#pragma once

#include <map>
#include <string>

#include "platform/StringTable.h"

namespace platform {

// The texts of one translation source file (.ts, id-based), read into memory: the translation where there
// is one, else the source text. Tests see the same texts as the owner.
class TsStringTable : public StringTable {
public:
    explicit TsStringTable(const std::string& tsPath);
    std::string Text(std::string_view key) const override;
    std::size_t Size() const { return texts_.size(); }

private:
    std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace platform

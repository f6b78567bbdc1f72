// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ProcMountTable.h"

#include <fstream>
#include <string_view>
#include <utility>

namespace platform {
namespace {

// Reads a mounts file into a list of sources and mount points. Each line is first cut into fields
// and only then are the escapes undone, so a decoded blank cannot split a field. The file is
// opened afresh on every call. One that cannot be opened or read gives no table, while an empty
// one gives an empty table.
bool IsOctalDigit(char c) {
    return c >= '0' && c <= '7';
}
bool IsFieldSeparator(char c) {
    return c == ' ' || c == '\t';
}

// Undoes the kernel's escapes: a backslash and three octal digits stand for one byte.
std::string Unescaped(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        std::string_view rest = field.substr(i);
        // The first digit stops at 3 because \377 is 255, the most a byte holds. A backslash that
        // starts no such group is copied unchanged.
        bool escape = rest.size() >= 4 && rest[0] == '\\' && rest[1] >= '0' && rest[1] <= '3' &&
                      IsOctalDigit(rest[2]) && IsOctalDigit(rest[3]);
        if (escape) {
            // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a blank.
            text.push_back(static_cast<char>((rest[1] - '0') * 64 + (rest[2] - '0') * 8 + (rest[3] - '0')));
            // The loop's own increment steps over the fourth character.
            i += 3;
        } else {
            text.push_back(field[i]);
        }
    }
    return text;
}

// The first `count` fields of a line, fewer when the line has fewer.
std::vector<std::string_view> LeadingFields(std::string_view line, std::size_t count) {
    std::vector<std::string_view> fields;
    std::size_t position = 0;
    while (fields.size() < count) {
        while (position < line.size() && IsFieldSeparator(line[position])) {
            ++position;
        }
        std::size_t end = position;
        while (end < line.size() && !IsFieldSeparator(line[end])) {
            ++end;
        }
        // An empty field means that the line has ended.
        if (end == position) {
            break;
        }
        fields.push_back(line.substr(position, end - position));
        position = end;
    }
    return fields;
}

}  // namespace

ProcMountTable::ProcMountTable(std::filesystem::path mountsFile) : mountsFile_(std::move(mountsFile)) {}

std::optional<std::vector<MountedFileSystem>> ProcMountTable::MountedFileSystems() const {
    std::ifstream file(mountsFile_);
    if (!file) {
        return std::nullopt;
    }
    std::vector<MountedFileSystem> table;
    for (std::string line; std::getline(file, line);) {
        // The fields are views into `line`, valid only until the next getline; Unescaped copies
        // them out in time.
        std::vector<std::string_view> fields = LeadingFields(line, 2);
        if (fields.size() == 2) {
            table.push_back({Unescaped(fields[0]), Unescaped(fields[1])});
        }
    }
    // Reaching the end of the file also stops the loop, so only bad() tells a read error from a
    // complete table.
    if (file.bad()) {
        return std::nullopt;
    }
    return table;
}

}  // namespace platform

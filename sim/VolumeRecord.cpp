// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/VolumeRecord.h"

#include "sim/PrivateFiles.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "sim/Hex.h"

namespace sim {

using tovak::AreaEntryView;

namespace {

// Converts a drive's area layout and volume labels to a small line-based text and back, and makes
// the records a drive starts with. ParseVolumeRecord gives the first line to ParseLayout and each
// later one to ParseVolume. The layout has to come first because it sets the number of labels,
// against which ParseVolume checks its area number. Areas count from 1 in the text and from 0 in
// the vectors.
constexpr std::string_view kLayoutKey = "layout ";
// FAT volume labels are at most 11 characters.
constexpr std::size_t kMaxLabelLength = 11;
constexpr std::string_view kCharactersNotInLabels = "\"*+,./:;<=>?[\\]|";
constexpr std::string_view kVolumeKey = "volume ";

std::string OwnerLabel(std::size_t index) {
    return "DISK" + std::to_string(index + 1);
}

bool ParseLayout(std::string_view hex, VolumeRecord& record) {
    const auto bytes = FromHex(hex);
    const std::size_t maxLength = AreaEntryView::kLength * tovak::AreaInfosRecord::kMaxEntries;
    // The text must hold at least one entry, whole entries only, and no more than the area table
    // has room for.
    if (!bytes || bytes->empty() || bytes->size() % AreaEntryView::kLength != 0 || bytes->size() > maxLength) {
        return false;
    }
    record.layout.clear();
    for (std::size_t offset = 0; offset < bytes->size(); offset += AreaEntryView::kLength) {
        AreaEntryBytes entry{};
        std::copy_n(bytes->begin() + static_cast<std::ptrdiff_t>(offset), entry.size(), entry.begin());
        record.layout.push_back(entry);
    }
    // Every area starts without a volume; only a volume line gives it a label.
    record.labels.assign(record.layout.size(), std::nullopt);
    return true;
}

bool ParseVolume(std::string_view text, VolumeRecord& record) {
    std::size_t number = 0;
    // For "2 DISK2" this reads 2 and leaves " DISK2" as the label part. Text that does not start
    // with a digit, or a number too large for the type, sets `failure`.
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    const std::string_view label = text.substr(static_cast<std::size_t>(end - text.data()));
    // Zero is refused before the subtraction below could wrap. The size check asks for the blank
    // and at least one character after it.
    if (failure != std::errc{} || number == 0 || number > record.labels.size() || label.size() < 2 || label[0] != ' ' ||
        !IsAcceptableVolumeLabel(label.substr(1))) {
        return false;
    }
    // A second line for the same area replaces the first.
    record.labels[number - 1] = std::string(label.substr(1));
    return true;
}

}  // namespace

bool IsAcceptableVolumeLabel(std::string_view label) {
    const auto acceptable = [](char c) {
        return c >= 0x20 && c <= 0x7E && kCharactersNotInLabels.find(c) == std::string_view::npos;
    };
    return !label.empty() && label.size() <= kMaxLabelLength && std::all_of(label.begin(), label.end(), acceptable);
}

std::optional<std::size_t> ToolAreaIndex(const std::vector<AreaEntryBytes>& layout) {
    if (layout.empty() || IsFactoryLayout(layout)) {
        return std::nullopt;
    }
    return layout.size() - 1;
}

VolumeRecord DeliveredVolumes(const std::vector<AreaEntryBytes>& layout) {
    VolumeRecord record{layout, {}};
    for (std::size_t index = 0; index < layout.size(); ++index) {
        // An index never equals an empty optional, so an undivided drive gets only "DISK1". Three
        // divided areas become DISK1, DISK2 and the tool label.
        record.labels.emplace_back(index == ToolAreaIndex(layout) ? std::string(kToolVolumeLabel) : OwnerLabel(index));
    }
    return record;
}

VolumeRecord VolumesOfNewLayout(const std::vector<AreaEntryBytes>& layout) {
    VolumeRecord record = DeliveredVolumes(layout);
    if (const auto tool = ToolAreaIndex(layout)) {
        record.labels[*tool].reset();
    }
    return record;
}

std::string FormatVolumeRecord(const VolumeRecord& record) {
    std::string layout;
    for (const auto& entry : record.layout) {
        layout += ToHex(entry);
    }
    std::string text = std::string(kLayoutKey) + layout + '\n';
    for (std::size_t index = 0; index < record.labels.size(); ++index) {
        // An area without a volume gets no line, and parsing leaves it empty again, so the record
        // survives the round trip.
        if (record.labels[index]) {
            text += std::string(kVolumeKey) + std::to_string(index + 1) + ' ' + *record.labels[index] + '\n';
        }
    }
    return text;
}

// Parses straight into `record`, so after a failure it may already hold the layout and some
// labels; use it only when the result is true. An empty line counts as not understood.
bool ParseVolumeRecord(std::string_view text, VolumeRecord& record, std::string& error) {
    std::istringstream lines{std::string(text)};
    std::string line;
    bool layoutSeen = false;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string_view view(line);
        const bool parsed = !layoutSeen
                                ? view.starts_with(kLayoutKey) && ParseLayout(view.substr(kLayoutKey.size()), record)
                                : view.starts_with(kVolumeKey) && ParseVolume(view.substr(kVolumeKey.size()), record);
        if (!parsed) {
            error = "line " + std::to_string(number) + " is not understood: " + QuotedExcerpt(line);
            return false;
        }
        layoutSeen = true;
    }
    if (!layoutSeen) {
        error = "no layout line";
        return false;
    }
    return true;
}

}  // namespace sim

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/DriveState.h"

namespace sim {

inline constexpr char kToolVolumeLabel[] = "TOVAK TOOL";

// What the simulated host knows of the volumes on one drive: the layout they were made for, and the label of
// each area's volume (none: the area holds no volume). It outlives a run, like the volumes on a real drive.
struct VolumeRecord {
    std::vector<AreaEntryBytes> layout;
    std::vector<std::optional<std::string>> labels;  // one for each area of `layout`
    friend bool operator==(const VolumeRecord&, const VolumeRecord&) = default;
};

// A label the simulated host gives a volume, as a FAT volume label may be: 1 to 11 printable ASCII
// characters without any of "*+,./:;<=>?[\]|. The label names the volume's folder, so a label such as ".."
// or one holding '/' could name a folder elsewhere.
bool IsAcceptableVolumeLabel(std::string_view label);

// The area that holds the application, behind the owner's areas; an undivided drive has none.
std::optional<std::size_t> ToolAreaIndex(const std::vector<AreaEntryBytes>& layout);

// A drive as it comes to the host the first time: every area holds a volume, the owner's areas labelled
// "DISK<N>", the tool area kToolVolumeLabel.
VolumeRecord DeliveredVolumes(const std::vector<AreaEntryBytes>& layout);
// A drive whose layout was just rewritten: the owner's areas hold empty volumes, the tool area none until it
// is formatted.
VolumeRecord VolumesOfNewLayout(const std::vector<AreaEntryBytes>& layout);

// The text form: a `layout HEX` line (the area entries in a row, at most as many as the drive's area table
// holds), then a `volume N LABEL` line for each area N (from 1) that holds a volume.
std::string FormatVolumeRecord(const VolumeRecord& record);
bool ParseVolumeRecord(std::string_view text, VolumeRecord& record, std::string& error);

}  // namespace sim

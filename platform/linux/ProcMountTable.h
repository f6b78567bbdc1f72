// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

#include "platform/MountTable.h"

namespace platform {

// The mount table read from a file in the kernel's mounts format (/proc/self/mounts): one file system a
// line, blank-separated fields, the mounted-from source first and the mount point second, with blanks,
// tabs, newlines and backslashes inside a field written as octal escapes (\040, \011, \012, \134).
class ProcMountTable : public MountTable {
public:
    explicit ProcMountTable(std::filesystem::path mountsFile = "/proc/self/mounts");

    std::optional<std::vector<MountedFileSystem>> MountedFileSystems() const override;

private:
    std::filesystem::path mountsFile_;
};

}  // namespace platform

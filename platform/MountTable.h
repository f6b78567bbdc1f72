// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// One mounted file system: the device (or other source) it is mounted from, and where.
struct MountedFileSystem {
    std::string mountedFrom;
    std::string mountPoint;
    friend bool operator==(const MountedFileSystem&, const MountedFileSystem&) = default;
};

// The host's table of mounted file systems.
class MountTable {
public:
    virtual ~MountTable() = default;

    // The file systems mounted now, in table order, read afresh on every call; none when the table cannot
    // be read.
    virtual std::optional<std::vector<MountedFileSystem>> MountedFileSystems() const = 0;
};

}  // namespace platform

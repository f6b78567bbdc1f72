// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The block devices built on other block devices: an unlocked encrypted container, a logical volume or a
// RAID set holds the partition (or disk) it is made of open, so that partition's data is in use although
// nothing is mounted from it. Block devices are named by their kernel names without "/dev/": "sdb1", "dm-0".
class BlockHolders {
public:
    virtual ~BlockHolders() = default;

    // The kernel names of the block devices that hold `bsdName` directly, in name order. Empty when nothing
    // holds it, and when no block device has that name (it went away, and its holders with it); none when
    // the holders cannot be read.
    virtual std::optional<std::vector<std::string>> HoldersOf(const std::string& bsdName) const = 0;
};

}  // namespace platform

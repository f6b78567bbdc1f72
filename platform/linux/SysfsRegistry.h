// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

#include "platform/DeviceRegistry.h"

namespace platform {

// The device registry read from sysfs. Every directory below the root is an entry, named by its directory
// name, with its subdirectories as children in name order; symbolic links are never followed. Two kinds of
// directory carry more:
// - a USB device (it holds `idVendor` and `idProduct`, four hex digits each) gives "idVendor" and "idProduct"
//   as numbers, "USB Bus Number" and "USB Port Path" from `busnum` and `devpath` when it has both, and
//   "USB Serial Number" from `serial` when it has one;
// - a block device gives "BSD Name", its kernel name. A whole disk is a directory in a `block` directory;
//   when its SCSI device (the folder that holds `block`) has `vendor` and `model`, the disk is named from
//   them, trimmed and joined by a blank, with " Media" after. Its partitions are the subdirectories named
//   <disk>N, or <disk>pN when the disk's name ends in a digit.
// Each directory is opened once, relative to its parent, and read once for its properties and the children
// that follow them; attributes are opened relative to it. The walk costs little more than listing the tree.
class SysfsRegistry : public DeviceRegistry {
public:
    explicit SysfsRegistry(std::filesystem::path root = "/sys/devices");

    RegistryEntryPtr Root() const override;

private:
    std::filesystem::path root_;
};

}  // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disk/VolumeRelease.h"
#include "platform/BlockHolders.h"
#include "platform/DiskOperations.h"
#include "platform/HostFiles.h"
#include "platform/MountTable.h"

namespace disk {

// The tool area: 20 MB that the first setup appends behind the owner's areas, and that the owner cannot plan.
inline constexpr std::uint64_t kToolAreaSectors = 40960;

// The tool volume: one FAT volume, partition 1 of the tool area's disk, holding the application.
inline constexpr char kToolVolumeLabel[] = "TOVAK TOOL";
// The bundle's name on the tool volume, whatever the running bundle is called.
inline constexpr char kToolBundleName[] = "TovakAppMac.app";

// The disk given to FormatDrive is not the tool area's disk of the current drive.
inline constexpr const char* kDiskErrorNotTheDrivesToolDisk = "tovak.Disk.Error.NotTheDrivesToolDisk";

// The device path of partition 1 of a disk: "/dev/sdb1", or "/dev/nvme0n1p1" for a name ending in a digit.
std::string FirstPartitionDevice(const std::string& bsdName);

// Erases the disk `bsdName` and gives it an MBR partition map with one FAT volume labelled "TOVAK TOOL",
// mounted by the host. `toolAreaMedia` is what the media scan found of the current drive's tool area: its
// whole disk first, then its partitions. Any other disk is refused without touching it, so that a mix-up of
// names can never erase another drive, another USB disk or the computer's own disk.
// Every medium of the list is released first, by its device, with what is built on it (see UnmountVolume):
// the disk service would wipe the table under a mounted partition. When anything stays, nothing is erased:
// the result is kDiskErrorToolDiskInUse, and `releaseFailure` (unless null) tells what stayed.
platform::DiskResult FormatDrive(const std::string& bsdName,
                                 const std::vector<std::string>& toolAreaMedia,
                                 const platform::MountTable& mounts,
                                 const platform::BlockHolders& holders,
                                 platform::DiskOperations& disks,
                                 ReleaseFailure* releaseFailure);

// Where the host mounted partition 1 of the disk: the first mount-table entry mounted from its device path
// exactly. None when it is not mounted or the table cannot be read.
std::optional<std::string> ToolVolumeMountPoint(const std::string& bsdName, const platform::MountTable& mounts);

enum class CopyOutcome {
    kCopied,
    kNotMounted,  // the tool volume is not in the mount table: nothing was copied
    kDoesNotFit,  // the bundle needs more space than the volume has free: nothing was copied
    kFailed,      // the copy failed part-way (what it wrote is removed), or the destination was there already
};

struct CopyResult {
    CopyOutcome outcome = CopyOutcome::kNotMounted;
    std::string source;       // the running bundle
    std::string destination;  // "<mount point>/TovakAppMac.app"
    std::string mountPoint;
    std::uint64_t bytesNeeded = 0;  // with kDoesNotFit: what the bundle takes on the volume
    std::uint64_t bytesFree = 0;    // and what the volume has free
};

// Copies the running application's bundle onto the tool volume of the disk as "TovakAppMac.app". The
// volume is FAT, so the copy takes folders and regular files only and follows no symbolic link out of the
// bundle. A bundle that needs more space than the volume has free is not copied at all; a copy that fails
// part-way is removed, so that the volume holds no truncated program.
CopyResult CopyToolFile(const std::string& bsdName, const platform::MountTable& mounts, platform::HostFiles& files);

}  // namespace disk

// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk/ToolPartition.h"

#include <algorithm>

namespace disk {

// Erases a drive's tool disk and copies the application onto it. Formatting goes ahead only for
// the first entry of the caller's media list, and only once all the listed media are released.
// Copying finds the volume by looking up the device path of partition 1 in the mount table, so the
// host must have mounted it by then.
std::string FirstPartitionDevice(const std::string& bsdName) {
    const bool endsInDigit = !bsdName.empty() && bsdName.back() >= '0' && bsdName.back() <= '9';
    return "/dev/" + bsdName + (endsInDigit ? "p1" : "1");
}

platform::DiskResult FormatDrive(const std::string& bsdName,
                                 const std::vector<std::string>& toolAreaMedia,
                                 const platform::MountTable& mounts,
                                 const platform::BlockHolders& holders,
                                 platform::DiskOperations& disks,
                                 ReleaseFailure* releaseFailure) {
    // The empty test comes first because front() on an empty vector is undefined.
    if (toolAreaMedia.empty() || toolAreaMedia.front() != bsdName) {
        return platform::DiskResult::Failure(kDiskErrorNotTheDrivesToolDisk,
                                             "/dev/" + bsdName + " is not the tool area's disk of this drive");
    }
    // The false asks for an unmount without eject, as the disk is still to be erased.
    if (!UnmountVolume(toolAreaMedia, false, mounts, holders, disks, releaseFailure)) {
        return platform::DiskResult::Failure(platform::kDiskErrorToolDiskInUse,
                                             "/dev/" + bsdName + " is still in use, and was not erased");
    }
    return disks.EraseToolDisk(bsdName, kToolVolumeLabel);
}

std::optional<std::string> ToolVolumeMountPoint(const std::string& bsdName, const platform::MountTable& mounts) {
    const auto table = mounts.MountedFileSystems();
    if (!table) {
        return std::nullopt;
    }
    const std::string device = FirstPartitionDevice(bsdName);
    const auto entry =
        std::find_if(table->begin(), table->end(), [&device](const platform::MountedFileSystem& mounted) {
            return mounted.mountedFrom == device;
        });
    if (entry == table->end()) {
        return std::nullopt;
    }
    return entry->mountPoint;
}

CopyResult CopyToolFile(const std::string& bsdName, const platform::MountTable& mounts, platform::HostFiles& files) {
    const auto mountPoint = ToolVolumeMountPoint(bsdName, mounts);
    if (!mountPoint) {
        return {};
    }
    // Starts as kFailed, so the early return below and a failed copy need not set the outcome.
    CopyResult result{CopyOutcome::kFailed, files.BundlePath(), *mountPoint + "/" + kToolBundleName, *mountPoint};
    if (files.Exists(result.destination)) {
        return result;  // not ours to overwrite
    }
    const auto needed = files.BundleSizeOnVolume(result.source, *mountPoint);
    const auto free = files.FreeSpace(*mountPoint);
    // An unknown size or free space skips this check and leaves the copy to succeed or fail. An
    // exact fit passes: 20 bytes needed with 20 free is copied, 21 is not.
    if (needed && free && *needed > *free) {
        result.outcome = CopyOutcome::kDoesNotFit;
        result.bytesNeeded = *needed;
        result.bytesFree = *free;
        return result;
    }
    if (files.CopyBundleToFatVolume(result.source, result.destination)) {
        result.outcome = CopyOutcome::kCopied;
    } else {
        // The destination did not exist at the check above, so what is removed here is this copy's
        // own partial output.
        files.RemoveAll(result.destination);
    }
    return result;
}

}  // namespace disk

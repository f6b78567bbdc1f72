// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>

namespace platform {

// The outcome of one disk operation. On failure it carries the error name and message of the call that
// failed, as the disk service gave them (for example "org.freedesktop.UDisks2.Error.DeviceBusy"), or one of
// the names below for a failure found on this side.
struct DiskResult {
    std::string errorName;  // empty on success
    std::string errorMessage;
    // Where the file system that could not be unmounted is mounted, when the failure was that; after a Mount,
    // where it is mounted now.
    std::string mountPoint;

    bool Succeeded() const { return errorName.empty(); }
    static DiskResult Success() { return {}; }
    static DiskResult Failure(std::string name, std::string message) {
        return {std::move(name), std::move(message), {}};
    }
};

// The disk service's answer to an unmount of a device that is not mounted (its own error name).
inline constexpr const char* kDiskErrorNotMounted = "org.freedesktop.UDisks2.Error.NotMounted";
// No block device has the name given.
inline constexpr const char* kDiskErrorNoSuchDevice = "tovak.Disk.Error.NoSuchDevice";
// The disk service did not answer a call within its time-out.
inline constexpr const char* kDiskErrorTimedOut = "tovak.Disk.Error.TimedOut";
// The disk service answered with something other than what the call returns.
inline constexpr const char* kDiskErrorUnexpectedReply = "tovak.Disk.Error.UnexpectedReply";
// A partition of the disk to be erased is still mounted or holds an open device: nothing was erased.
inline constexpr const char* kDiskErrorToolDiskInUse = "tovak.Disk.Error.ToolDiskInUse";
// A block device that holds one of the drive's is a logical volume, and the disk service has no LVM support.
inline constexpr const char* kDiskErrorNoLvmSupport = "tovak.Disk.Error.NoLvmSupport";
// A block device that holds one of the drive's is of a kind that the disk service cannot close.
inline constexpr const char* kDiskErrorCannotClose = "tovak.Disk.Error.CannotClose";

// Takes the drive's disks and volumes off line and rebuilds the tool disk, through the host's disk service.
// Disks and volumes are named by their kernel (BSD) names without "/dev/": "sdb", "sdb1". Each call returns
// when the work is done; meanwhile the event loop keeps running in its default mode, so timer ticks and USB
// notices may be handled before it returns.
class DiskOperations {
public:
    virtual ~DiskOperations() = default;

    // Unmounts every mounted volume of the disk that holds `bsdName` (a disk or one of its partitions), then
    // ejects that disk's medium where the drive accepts an eject. Stops at the first failure.
    virtual DiskResult Eject(const std::string& bsdName) = 0;

    // Unmounts the volume on the block device `bsdName`, at every mount point the disk service knows of.
    // Volumes are named by device, not by mount point, as everywhere else in the application.
    virtual DiskResult Unmount(const std::string& bsdName) = 0;

    // Takes the block device `holderName` (one built on a disk or partition, see BlockHolders) off line: unmounts
    // the file system on it where one is mounted, then closes the device itself, locking the encrypted container
    // it is the unlocked content of, or deactivating the logical volume it is. Any other kind of device (a plain
    // device-mapper table, a RAID set) fails with kDiskErrorCannotClose, since the disk service has no call that
    // ends it safely. Devices that hold `holderName` in turn must have been released first.
    virtual DiskResult ReleaseHolder(const std::string& holderName) = 0;

    // Erases the whole disk `bsdName` and gives it an MBR partition map with one FAT volume called `label`
    // as partition 1, then mounts that volume. Volumes of the disk still mounted are unmounted first.
    virtual DiskResult EraseToolDisk(const std::string& bsdName, const std::string& label) = 0;
    // Mounts the file system on the block device `bsdName` where the disk service chooses (under /media or
    // /run/media for the owner), and gives its mount point in the result.
    virtual DiskResult Mount(const std::string& bsdName) = 0;
};

}  // namespace platform

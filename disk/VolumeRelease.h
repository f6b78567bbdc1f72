// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/DeviceRecords.h"
#include "platform/BlockHolders.h"
#include "platform/Clock.h"
#include "platform/DiskOperations.h"
#include "platform/MountTable.h"
#include "platform/UsbDevice.h"
#include "platform/VolumeUsers.h"

namespace disk {

// Why a release failed: the first device that could not be released, and why.
struct ReleaseFailure {
    enum class Cause {
        kDiskService,           // the disk service refused or failed; `result` says what it answered
        kMountTableUnreadable,  // nothing tells whether the device is mounted
        kHoldersUnreadable,     // nothing tells which devices are built on it
        kStillMounted,          // the device is still mounted at `mountPoint` after it was released
    };
    Cause cause = Cause::kDiskService;
    std::string bsdName;
    platform::DiskResult result;
    std::string mountPoint;  // where the device is mounted, when it is
    // The programs of this user that keep it in use, when the release was refused or a mount stayed.
    std::vector<platform::VolumeUser> programs;
};

// Releases every name of the list, in list order: first the block devices built on it (see
// platform::BlockHolders), each after those built on it in turn, through DiskOperations::ReleaseHolder; then,
// when the host has it mounted, the name itself, ejected or unmounted. The mount table is asked afresh for
// each name, so a partition that went with its disk is skipped; a table that cannot be read stops the release
// at once, since whether the drive is still in use is then unknown. Any other failure leaves that name
// mounted (a name whose holder stays open is not released itself) and the release goes on with the next one.
// Returns false if anything could not be released; `firstFailure` then tells the first one, with the mount
// point where the device is mounted and, when `users` is given, the programs of this user that use it there
// or hold the device open.
bool UnmountVolume(const std::vector<std::string>& bsdNames,
                   bool eject,
                   const platform::MountTable& mounts,
                   const platform::BlockHolders& holders,
                   platform::DiskOperations& disks,
                   ReleaseFailure* firstFailure,
                   const platform::VolumeUsers* users = nullptr);

enum class SpinUpOutcome {
    kReady,
    kStatusReadFailed,  // `status` holds the failed read's status
    kNeverReady,        // still spinning after every poll
};

struct SpinUpResult {
    SpinUpOutcome outcome;
    platform::RequestStatus status = platform::kStatusSuccess;
};

inline constexpr int kSpinUpPolls = 10;

// Polls the drive's media state once a second, at most ten times, until the drive reports itself ready.
SpinUpResult WaitForMediaReady(platform::UsbDevice* drive, platform::Clock& clock);

// The 1-based disk number of the first secure area of the table; `number` is left as it was when there is
// none. Never reads past the table, whatever its length field claims.
void FindSecureAreaDiskNumber(const tovak::AreaInfosRecord& table, std::int32_t& number);

}  // namespace disk

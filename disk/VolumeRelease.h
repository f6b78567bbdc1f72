#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/DeviceRecords.h"
#include "platform/Clock.h"
#include "platform/DiskOperations.h"
#include "platform/MountTable.h"
#include "platform/UsbDevice.h"

namespace disk {

// Why a release failed: the first volume that could not be released, and what the disk service said.
struct ReleaseFailure {
    std::string bsdName;
    platform::DiskResult result;
};

// Ejects (or unmounts) every name of the list that the host has mounted, in list order, asking the mount
// table afresh for each, so a partition that went with its disk is skipped. Goes on after a failure and
// returns false if any release failed; `firstFailure` then tells the first one.
bool UnmountVolume(const std::vector<std::string>& bsdNames,
                   bool eject,
                   const platform::MountTable& mounts,
                   platform::DiskOperations& disks,
                   ReleaseFailure* firstFailure);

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

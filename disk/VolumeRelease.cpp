// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk/VolumeRelease.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "device/TOVAKctrl.h"

namespace disk {
namespace {

// The kernel stacks block devices only a few deep; a deeper chain can only be a tree that loops.
constexpr int kMaxHolderDepth = 16;
// How often a device that the table still lists is released again: the disk service takes off the mount
// points it knows of, and one that it learns of late needs another round.
constexpr int kMaxReleaseRounds = 3;

// The first mount point of the device in the table, none when it is not mounted.
std::optional<std::string> MountPointOf(const std::string& devicePath,
                                        const std::vector<platform::MountedFileSystem>& table) {
    const auto entry = std::find_if(table.begin(), table.end(), [&](const platform::MountedFileSystem& mounted) {
        return mounted.mountedFrom == devicePath;
    });
    return entry == table.end() ? std::nullopt : std::optional<std::string>(entry->mountPoint);
}

// Appends the devices built on `name`, each after the ones built on it, so that releasing them in that order
// never closes a device that another still uses. False when the holders of a device cannot be read, which is
// then named in `unreadable`.
bool CollectHolders(const std::string& name,
                    const platform::BlockHolders& holders,
                    int depth,
                    std::vector<std::string>& order,
                    std::string& unreadable) {
    const auto direct = holders.HoldersOf(name);
    if (!direct || depth > kMaxHolderDepth) {
        unreadable = name;
        return false;
    }
    for (const auto& holder : *direct) {
        if (!CollectHolders(holder, holders, depth + 1, order, unreadable)) {
            return false;
        }
        if (std::find(order.begin(), order.end(), holder) == order.end()) {
            order.push_back(holder);
        }
    }
    return true;
}

class Release {
public:
    Release(const platform::MountTable& mounts,
            const platform::BlockHolders& holders,
            platform::DiskOperations& disks,
            ReleaseFailure* firstFailure,
            const platform::VolumeUsers* users)
        : mounts_(mounts), holders_(holders), disks_(disks), firstFailure_(firstFailure), users_(users) {}

    bool Succeeded() const { return succeeded_; }

    void Fail(ReleaseFailure::Cause cause,
              const std::string& name,
              platform::DiskResult result = {},
              std::string mountPoint = {}) {
        if (succeeded_ && firstFailure_ != nullptr) {
            *firstFailure_ = {cause, name, std::move(result), std::move(mountPoint), {}};
        }
        succeeded_ = false;
    }

    // The disk service refused or failed to release the device: where it is mounted (as the service said,
    // else as the table says) and who uses it.
    void FailInService(const std::string& name, platform::DiskResult result) {
        std::string mountPoint = result.mountPoint;
        if (const auto table = mounts_.MountedFileSystems(); mountPoint.empty() && table) {
            mountPoint = MountPointOf("/dev/" + name, *table).value_or("");
        }
        FailInUse(ReleaseFailure::Cause::kDiskService, name, std::move(result), std::move(mountPoint));
    }

    void FailInUse(ReleaseFailure::Cause cause,
                   const std::string& name,
                   platform::DiskResult result,
                   std::string mountPoint) {
        const bool first = succeeded_;
        Fail(cause, name, std::move(result), std::move(mountPoint));
        if (first && firstFailure_ != nullptr && users_ != nullptr) {
            firstFailure_->programs = users_->ProgramsUsing(firstFailure_->mountPoint, "/dev/" + name);
        }
    }

    // True when nothing built on `name` is left open.
    bool ReleaseHoldersOf(const std::string& name) {
        std::vector<std::string> order;
        std::string unreadable;
        if (!CollectHolders(name, holders_, 0, order, unreadable)) {
            Fail(ReleaseFailure::Cause::kHoldersUnreadable, unreadable);
            return false;
        }
        for (const auto& holder : order) {
            if (released_.contains(holder)) {
                continue;
            }
            const auto result = disks_.ReleaseHolder(holder);
            if (!result.Succeeded()) {
                // The devices below stay in use by this one: releasing them would fail or lose data.
                FailInService(holder, result);
                return false;
            }
            released_.insert(holder);
        }
        return true;
    }

    // Releases the device mounted at `mountPoint` until the table, read afresh after each round, lists it no
    // more. The service's "not mounted" is taken as done when the table agrees: the volume went after the
    // table was read. False when the table can no longer be read.
    bool ReleaseMounted(const std::string& name, bool eject) {
        for (int round = 1;; ++round) {
            const auto result = eject && round == 1 ? disks_.Eject(name) : disks_.Unmount(name);
            if (!result.Succeeded() && result.errorName != platform::kDiskErrorNotMounted) {
                FailInService(name, result);
                return true;
            }
            const auto table = mounts_.MountedFileSystems();
            if (!table) {
                Fail(ReleaseFailure::Cause::kMountTableUnreadable, name);
                return false;
            }
            const auto mountPoint = MountPointOf("/dev/" + name, *table);
            if (!mountPoint) {
                return true;
            }
            // A mount the service does not know of, or one that outlasts every round, stays.
            if (!result.Succeeded() || round == kMaxReleaseRounds) {
                FailInUse(ReleaseFailure::Cause::kStillMounted, name, result, *mountPoint);
                return true;
            }
        }
    }

private:
    const platform::MountTable& mounts_;
    const platform::BlockHolders& holders_;
    platform::DiskOperations& disks_;
    ReleaseFailure* firstFailure_;
    const platform::VolumeUsers* users_;
    std::set<std::string> released_;
    bool succeeded_ = true;
};

}  // namespace

bool UnmountVolume(const std::vector<std::string>& bsdNames,
                   bool eject,
                   const platform::MountTable& mounts,
                   const platform::BlockHolders& holders,
                   platform::DiskOperations& disks,
                   ReleaseFailure* firstFailure,
                   const platform::VolumeUsers* users) {
    Release release(mounts, holders, disks, firstFailure, users);
    // Without the table nothing can be known, so nothing is touched.
    if (!bsdNames.empty() && !mounts.MountedFileSystems()) {
        release.Fail(ReleaseFailure::Cause::kMountTableUnreadable, bsdNames.front());
        return false;
    }
    for (const auto& name : bsdNames) {
        if (!release.ReleaseHoldersOf(name)) {
            continue;
        }
        // Read after the holders went: closing one may have taken mounts of this name with it.
        const auto table = mounts.MountedFileSystems();
        if (!table) {
            release.Fail(ReleaseFailure::Cause::kMountTableUnreadable, name);
            return false;
        }
        if (MountPointOf("/dev/" + name, *table) && !release.ReleaseMounted(name, eject)) {
            return false;
        }
    }
    return release.Succeeded();
}

SpinUpResult WaitForMediaReady(platform::UsbDevice* drive, platform::Clock& clock) {
    for (int pollsLeft = kSpinUpPolls;;) {
        tovak::DeviceStatusRecord record;
        const auto status = XDEV07_GetDeviceStatus(drive, record.bytes.data(), record.kLength, 1);
        // A drive busy spinning up may not answer a poll in time: that poll only says "not ready yet".
        if (status != platform::kStatusSuccess && status != platform::kStatusTimeout) {
            return {SpinUpOutcome::kStatusReadFailed, status};
        }
        if (status == platform::kStatusSuccess && record.MediaReady()) {
            return {SpinUpOutcome::kReady};
        }
        if (--pollsLeft == 0) {
            return {SpinUpOutcome::kNeverReady};
        }
        clock.SleepSeconds(1);
    }
}

void FindSecureAreaDiskNumber(const tovak::AreaInfosRecord& table, std::int32_t& number) {
    for (std::uint16_t i = 0; i < table.EntryCount(); ++i) {
        if (table.Entry(i).AreaType() == tovak::AreaEntryView::kTypeSecure) {
            number = i + 1;
            return;
        }
    }
}

}  // namespace disk

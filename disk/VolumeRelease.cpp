#include "disk/VolumeRelease.h"

#include <algorithm>

#include "device/TOVAKctrl.h"

namespace disk {
namespace {

bool IsMounted(const std::string& devicePath, const platform::MountTable& mounts) {
    const auto table = mounts.MountedFileSystems();
    return table && std::any_of(table->begin(), table->end(), [&](const platform::MountedFileSystem& entry) {
               return entry.mountedFrom == devicePath;
           });
}

}  // namespace

bool UnmountVolume(const std::vector<std::string>& bsdNames,
                   bool eject,
                   const platform::MountTable& mounts,
                   platform::DiskOperations& disks,
                   ReleaseFailure* firstFailure) {
    bool released = true;
    for (const auto& name : bsdNames) {
        if (!IsMounted("/dev/" + name, mounts)) {
            continue;
        }
        const auto result = eject ? disks.Eject(name) : disks.Unmount(name);
        if (!result.Succeeded()) {
            if (released && firstFailure != nullptr) {
                *firstFailure = {name, result};
            }
            released = false;
        }
    }
    return released;
}

SpinUpResult WaitForMediaReady(platform::UsbDevice* drive, platform::Clock& clock) {
    for (int pollsLeft = kSpinUpPolls;;) {
        tovak::DeviceStatusRecord record;
        const auto status = XDEV07_GetDeviceStatus(drive, record.bytes.data(), record.kLength, 1);
        if (status != platform::kStatusSuccess) {
            return {SpinUpOutcome::kStatusReadFailed, status};
        }
        if (record.MediaReady()) {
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

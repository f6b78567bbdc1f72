// SPDX-License-Identifier: GPL-3.0-or-later
// The drive's disks and volumes as the flows reach them: finding its disks, releasing their volumes (with a
// notice naming what holds one), and spinning the drive up.
#include "BuildConstants.h"
#include "app/AppDelegate.h"
#include "app/ReleaseNotice.h"
#include "app/TextFormat.h"
#include "device/IORegistry.h"
#include "device/TOVAKctrl.h"
#include "disk/VolumeRelease.h"

namespace {

// "bash (4242), gedit (4300)": the program's name, and its process number to tell two of a name apart.
std::string ProgramList(const std::vector<platform::VolumeUser>& programs) {
    std::string list;
    for (const auto& program : programs) {
        list += (list.empty() ? "" : ", ") + program.program + " (" + std::to_string(program.pid) + ")";
    }
    return list;
}

}  // namespace

std::string ReleaseFailureDevice(const disk::ReleaseFailure& failure) {
    const bool failedWhereMounted =
        failure.cause == disk::ReleaseFailure::Cause::kDiskService && !failure.mountPoint.empty();
    return failedWhereMounted ? failure.mountPoint : "/dev/" + failure.bsdName;
}

std::string ReleaseFailureReason(const AppDelegate& app, const disk::ReleaseFailure& failure) {
    switch (failure.cause) {
        case disk::ReleaseFailure::Cause::kMountTableUnreadable:
            return app.Text("IDS_ERR_UNMOUNT_MOUNTS_UNREADABLE");
        case disk::ReleaseFailure::Cause::kHoldersUnreadable:
            return app.Text("IDS_ERR_UNMOUNT_HOLDERS_UNREADABLE");
        case disk::ReleaseFailure::Cause::kStillMounted:
            return FormatText(app.Text("IDS_ERR_UNMOUNT_STILL_MOUNTED"), {failure.mountPoint});
        case disk::ReleaseFailure::Cause::kDiskService:
            break;
    }
    if (failure.result.errorName == platform::kDiskErrorNoLvmSupport) {
        return app.Text("IDS_ERR_UNMOUNT_NO_LVM_SUPPORT");
    }
    return failure.result.errorMessage.empty() ? failure.result.errorName : failure.result.errorMessage;
}

// The drive's disks are those below the USB device that is open, found by where it hangs on the bus.
bool AppDelegate::GetBsdNameList(std::uint8_t diskNumber, std::optional<std::uint64_t>* diskSectors) {
    const auto index = Devices.SelectedTovakIndex;
    const platform::UsbDevice* open =
        Devices.CurrentUsbIntf ? Devices.CurrentUsbIntf.get() : Devices.UsbIntf[index].get();
    const platform::UsbLocation location = open != nullptr ? open->Location() : platform::UsbLocation{};
    return ::GetBsdNameList(platform_.registry,
                            build::kVendorId,
                            Devices.FoundPid[index],
                            Devices.UsbSerial[index],
                            location,
                            diskNumber,
                            diskSectors);
}

bool AppDelegate::GetSecureAreaDiskNumber(std::int32_t& number) {
    const auto status =
        XDEV07_GetAreaInfos(Devices.CurrentUsbIntf.get(), Plan.AreaInfos.bytes.data(), Plan.AreaInfos.kLength);
    if (status != platform::kStatusSuccess) {
        ErrorMessageBox(status);
        return false;
    }
    disk::FindSecureAreaDiskNumber(Plan.AreaInfos, number);
    return true;
}

// A volume that stays mounted keeps the drive in use: the notice names it and says why, so the owner can
// close what holds it and try again.
bool AppDelegate::ReleaseVolumes(const std::vector<std::string>& bsdNames, bool eject) {
    disk::ReleaseFailure failure;
    if (disk::UnmountVolume(
            bsdNames, eject, platform_.mounts, platform_.holders, platform_.disks, &failure, &platform_.users)) {
        return true;
    }
    // A drive pulled while its volumes were released takes them with it: that is what the owner is told.
    if (IsCurrentDriveGone(Devices)) {
        ErrorMessageBox(platform::kStatusNoDevice);
        return false;
    }
    std::string detail = FormatText(Text("IDS_ERR_UNMOUNT_DETAIL"),
                                    {ReleaseFailureDevice(failure), ReleaseFailureReason(*this, failure)});
    if (!failure.programs.empty()) {
        detail += "\n\n" + FormatText(Text("IDS_ERR_UNMOUNT_USED_BY"), {ProgramList(failure.programs)});
    }
    ShowFailure(Text("IDS_ERR_UNMOUNT") + "\n\n" + detail);
    return false;
}

bool AppDelegate::SpinUpDrive() {
    const auto result = disk::WaitForMediaReady(Devices.CurrentUsbIntf.get(), platform_.clock);
    switch (result.outcome) {
        case disk::SpinUpOutcome::kReady:
            return true;
        case disk::SpinUpOutcome::kStatusReadFailed:
            ErrorMessageBox(result.status);
            return false;
        case disk::SpinUpOutcome::kNeverReady:
            ShowFailure(Text("IDS_ERR_SPINUP"));
            TerminateApplication();
            return false;
    }
    return false;
}

bool AppDelegate::ReleaseAllDriveVolumes(std::string_view scanFailureKey) {
    if (GetBsdNameList(0)) {
        return ReleaseVolumes(g_BsdNameList, false);
    }
    // Without the list nothing tells whether a volume of the drive is still in use. A drive that has left
    // the bus has left the device tree too: then say that it has gone.
    tovak::DeviceStatusRecord record;
    const auto status = XDEV07_GetDeviceStatus(Devices.CurrentUsbIntf.get(), record.bytes.data(), record.kLength, 0);
    if (status == platform::kStatusNoDevice) {
        ErrorMessageBox(status);
    } else {
        ShowFailure(Text(scanFailureKey));
    }
    return false;
}

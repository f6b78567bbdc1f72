#include "BuildConstants.h"
#include "app/AppDelegate.h"
#include "app/TextFormat.h"
#include "device/IORegistry.h"
#include "device/TOVAKctrl.h"
#include "disk/VolumeRelease.h"

bool AppDelegate::GetBsdNameList(std::uint8_t diskNumber) {
    const auto index = Devices.SelectedTovakIndex;
    return ::GetBsdNameList(
        platform_.registry, build::kVendorId, Devices.FoundPid[index], Devices.UsbSerial[index], diskNumber);
}

bool AppDelegate::GetSecureAreaDiskNumber(std::int32_t& number) {
    const auto status = XDEV07_GetAreaInfos(Devices.CurrentUsbIntf.get(), AreaInfos.bytes.data(), AreaInfos.kLength);
    if (status != platform::kStatusSuccess) {
        ErrorMessageBox(status);
        return false;
    }
    disk::FindSecureAreaDiskNumber(AreaInfos, number);
    return true;
}

// A volume that stays mounted keeps the drive in use: the notice names it and says why, so the owner can
// close what holds it and try again.
bool AppDelegate::ReleaseVolumes(const std::vector<std::string>& bsdNames, bool eject) {
    disk::ReleaseFailure failure;
    if (disk::UnmountVolume(bsdNames, eject, platform_.mounts, platform_.disks, &failure)) {
        return true;
    }
    const std::string reason =
        failure.result.errorMessage.empty() ? failure.result.errorName : failure.result.errorMessage;
    ShowNotice(Text("IDS_ERR_UNMOUNT") + "\n\n" +
               FormatText(Text("IDS_ERR_UNMOUNT_DETAIL"), {"/dev/" + failure.bsdName, reason}));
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
            ShowNotice(Text("IDS_ERR_SPINUP"));
            TerminateApplication();
            return false;
    }
    return false;
}

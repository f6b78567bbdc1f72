#include "app/AppDelegate.h"
#include "device/IORegistry.h"
#include "device/TOVAKctrl.h"

// The secure area's volumes are released before the drive locks it, so that nothing the computer still
// holds in its caches is lost; a release that fails leaves the drive unlocked.
void AppDelegate::Logout() {
    std::int32_t diskNumber = 0;
    if (!GetSecureAreaDiskNumber(diskNumber)) {
        return;
    }
    // Without the list of its volumes nothing tells whether the computer still uses the area; the notice
    // names the failed scan, since no file of the owner's is to blame.
    if (!GetBsdNameList(static_cast<std::uint8_t>(diskNumber))) {
        ShowNotice(Text("IDS_ERR_MEDIA_SCAN"));
        return;
    }
    if (!ReleaseVolumes(g_BsdNameList, true)) {
        return;
    }
    const auto status = XDEV07_Logout(Devices.CurrentUsbIntf.get(), 0);
    if (status == platform::kStatusSuccess) {
        return;
    }
    tovak::DeviceStatusRecord record;
    const auto readStatus =
        XDEV07_GetDeviceStatus(Devices.CurrentUsbIntf.get(), record.bytes.data(), record.kLength, 0);
    if (readStatus != platform::kStatusSuccess) {
        ErrorMessageBox(readStatus);
        return;
    }
    // A drive that locked on its own meanwhile (its idle period ran out, or its key was erased) is where the
    // owner wanted it; one that is still unlocked must be reported.
    if (record.SecurityState() == tovak::kStateUnlocked) {
        ShowCommandFailure(record);
    }
}

void AppDelegate::LogOffAndQuit() {
    noticeAddendum_ = Text("IDS_ERR_LOGOFF_STILL_UNLOCKED");
    Logout();
    noticeAddendum_.clear();
    TerminateApplication();
}

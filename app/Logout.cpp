// SPDX-License-Identifier: GPL-3.0-or-later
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
        ShowFailure(Text("IDS_ERR_MEDIA_SCAN"));
        return;
    }
    if (!ReleaseVolumes(g_BsdNameList, true)) {
        return;
    }
    const auto status = XDEV07_Logout(Devices.CurrentUsbIntf.get(), 0);
    if (status == platform::kStatusSuccess) {
        return;
    }
    // A drive that has gone has nothing more to say: the notice tells so once.
    if (status == platform::kStatusNoDevice) {
        ErrorMessageBox(status);
        return;
    }
    // Whether the drive is still unlocked is read from the drive, so that the notice tells the truth.
    tovak::DeviceStatusRecord record;
    const auto readStatus =
        XDEV07_GetDeviceStatus(Devices.CurrentUsbIntf.get(), record.bytes.data(), record.kLength, 0);
    if (readStatus != platform::kStatusSuccess) {
        noticeAddendum_.clear();
        ErrorMessageBox(status);
        return;
    }
    // A drive that locked all the same, or on its own meanwhile (its idle period ran out, or its key was
    // erased), is where the owner wanted it.
    if (record.SecurityState() != tovak::kStateUnlocked) {
        return;
    }
    // Only a refusal leaves sense data about this request.
    if (status == platform::kStatusStall) {
        ShowCommandFailure(record);
    } else {
        ShowFailure(Text("IDS_COMMAND_FAIL"));
    }
}

// The release of the volumes lets the event loop run while it waits for the disk service: a removal notice
// that arrives meanwhile is left to the log-off, which meets the drive's going itself and ends the run.
void AppDelegate::LogOffAndQuit() {
    noticeAddendum_ = Text("IDS_ERR_LOGOFF_STILL_UNLOCKED");
    logOffUnderWay_ = true;
    Logout();
    logOffUnderWay_ = false;
    noticeAddendum_.clear();
    TerminateApplication();
}

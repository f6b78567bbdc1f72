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
    // Without the list of its volumes nothing tells whether the computer still uses the area.
    if (!GetBsdNameList(static_cast<std::uint8_t>(diskNumber))) {
        ShowNotice(Text("IDS_ERR_UNMOUNT"));
        return;
    }
    if (!ReleaseVolumes(g_BsdNameList, true)) {
        return;
    }
    const auto status = XDEV07_Logout(Devices.CurrentUsbIntf.get(), 0);
    if (status != platform::kStatusSuccess) {
        // The drive stays unlocked: the owner must know.
        ErrorMessageBox(status);
    }
}

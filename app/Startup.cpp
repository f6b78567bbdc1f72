// SPDX-License-Identifier: GPL-3.0-or-later
#include "BuildConstants.h"
#include "app/AppDelegate.h"

void AppDelegate::ApplicationDidFinishLaunching() {
    if (StartedFromRemovableVolume()) {
        RelaunchFromLocalCopy();
        return;
    }
    ResetApplicationState();
    platform_.loop.StartRepeatingTimer([this] { TimerHandler(); });
    // A failed registration leaves the table empty: the selection window then says that no drive was found.
    SetupMatchingNotification(
        platform_.usb, platform_.loop, build::kVendorId, build::kProductId, Devices, [this] { UsbDevicesChanged(); });
    ShowFirstWindow();
}

void AppDelegate::ShowFirstWindow() {
    if (Devices.DevCnt == 1 && !AlwaysUseSelectTovakWindow) {
        Devices.CurrentUsbIntf = Devices.UsbIntf[0];
        Devices.SelectedTovakIndex = 0;
        DispatchCurrentDrive();
        return;
    }
    ShowSelectTovakWindow();
}

void AppDelegate::TerminateApplication() {
    ending_ = true;
    platform_.loop.Quit();
}

bool AppDelegate::ApplicationShouldTerminate() const {
    // While the drive reconnects or its tool partition is rebuilt, quitting would leave it half set up.
    return !InitialSettingUnderWay();
}

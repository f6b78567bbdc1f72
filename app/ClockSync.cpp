// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "device/TOVAKctrl.h"

platform::RequestStatus AppDelegate::SetCurrentTime() {
    const auto utc = platform_.clock.UtcFields(platform_.clock.Now());
    const auto block = tovak::ClockBlock::FromFields(utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second);
    return XDEV07_TOVAK_SetCurrentTime(Devices.CurrentUsbIntf.get(), block.bytes.data(), block.kLength);
}

// Once the timer has seen the drive's clock invalid in this run, setting it is what the owner came for: the
// run ends. Otherwise the timer's next tick shows the new time.
void AppDelegate::MainSettingsSetTimeAction() {
    const auto status = SetCurrentTime();
    if (status != platform::kStatusSuccess) {
        ErrorMessageBox(status);
        return;
    }
    if (TimeStatusInvalid) {
        ShowNotice(Text("IDS_TIME_SYNC_COMPLETE"));
        TerminateApplication();
    }
}

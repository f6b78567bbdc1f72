#include <cstdio>

#include "app/AppDelegate.h"
#include "app/TextFormat.h"
#include "device/TOVAKctrl.h"

void AppDelegate::ProcessBySecurityState() {
    tovak::DeviceStatusRecord status;
    const auto readStatus =
        XDEV07_GetDeviceStatus(Devices.CurrentUsbIntf.get(), status.bytes.data(), status.kLength, 0);
    if (readStatus != platform::kStatusSuccess) {
        ErrorMessageBox(readStatus);
        return;
    }
    switch (status.SecurityState()) {
        case tovak::kStateNotLocked:
            DisplayMainSettingsWindow(0);
            break;
        case tovak::kStateLockedFirstStage:
            DisplayAuthenticateWindow(true, Text("IDS_ENTER_1ST_PASSWORD"));
            break;
        case tovak::kStateLockedFinalStage:
            DisplayAuthenticateWindow(
                false, Text(status.SecondPasswordEnabled() ? "IDS_ENTER_2ND_PASSWORD" : "IDS_ENTER_1ST_PASSWORD"));
            break;
        case tovak::kStateUnlocked:
            DisplayUnlockingWindow();
            break;
        case tovak::kStateFullLock:
            HandleFullLock();
            break;
        default:
            // States 1, 6 and 7 call for nothing.
            break;
    }
}

// The drive has locked itself completely: either its clock is invalid, which setting the clock mends, or
// its key is gone and it can only be set up again.
void AppDelegate::HandleFullLock() {
    tovak::TimeStatusRecord timeStatus;
    if (XDEV07_TOVAK_GetTimeStatus(Devices.CurrentUsbIntf.get(), timeStatus.bytes.data(), timeStatus.kLength, 0) !=
        platform::kStatusSuccess) {
        return;
    }
    if (!timeStatus.ClockInvalid()) {
        ShowNotice(Text("IDS_ERR_TOVAK_DRIVE_LOST"));
        DisplayMainSettingsWindow(0);
        return;
    }
    const auto now = platform_.clock.LocalFields(platform_.clock.Now());
    char date[32];
    std::snprintf(date, sizeof date, "%4d/%02d/%02d %02d:%02d", now.year, now.month, now.day, now.hour, now.minute);
    if (ShowOffer(FormatText(Text("IDS_FULLLOCK_TIME_STATUS_INVALID"), {date}))) {
        const auto status = SetCurrentTime();
        if (status != platform::kStatusSuccess) {
            ErrorMessageBox(status);
        } else {
            ShowNotice(Text("IDS_SET_CURRENT_YIME"));
        }
    }
    TerminateApplication();
}

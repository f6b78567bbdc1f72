// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>

#include "app/AppDelegate.h"
#include "app/TextFormat.h"
#include "device/TOVAKctrl.h"

// After the dispatch the owner must have something to act on: when it opened nothing (a failed read, or a
// state that calls for nothing) the selection window comes back, where the drive can be chosen again or the
// application left.
void AppDelegate::DispatchCurrentDrive() {
    if (!ProcessBySecurityState()) {
        ShowSelectTovakWindow();
    }
}

SecurityDispatchTarget DispatchTargetOf(std::uint8_t securityState) {
    switch (securityState) {
        case tovak::kStateNotLocked:
            return SecurityDispatchTarget::kMainSettings;
        case tovak::kStateLockedFirstStage:
            return SecurityDispatchTarget::kAuthenticateFirstStage;
        case tovak::kStateLockedFinalStage:
            return SecurityDispatchTarget::kAuthenticateFinalStage;
        case tovak::kStateUnlocked:
            return SecurityDispatchTarget::kUnlocking;
        case tovak::kStateFullLock:
            return SecurityDispatchTarget::kFullLock;
        default:
            // States 1, 6 and 7 call for nothing.
            return SecurityDispatchTarget::kNothing;
    }
}

// The final stage asks for the second password on a drive that has two, else for the only one.
std::string_view AuthenticationPromptKey(bool firstStage, const tovak::DeviceStatusRecord& status) {
    return !firstStage && status.SecondPasswordEnabled() ? "IDS_ENTER_2ND_PASSWORD" : "IDS_ENTER_1ST_PASSWORD";
}

bool AppDelegate::ProcessBySecurityState() {
    tovak::DeviceStatusRecord status;
    const auto readStatus =
        XDEV07_GetDeviceStatus(Devices.CurrentUsbIntf.get(), status.bytes.data(), status.kLength, 0);
    if (readStatus != platform::kStatusSuccess) {
        ErrorMessageBox(readStatus);
        return false;
    }
    switch (DispatchTargetOf(status.SecurityState())) {
        case SecurityDispatchTarget::kMainSettings:
            DisplayMainSettingsWindow(MainSettingsDisplay::kFirstDisplay);
            return true;
        case SecurityDispatchTarget::kAuthenticateFirstStage:
            DisplayAuthenticateWindow(true, Text(AuthenticationPromptKey(true, status)));
            return true;
        case SecurityDispatchTarget::kAuthenticateFinalStage:
            DisplayAuthenticateWindow(false, Text(AuthenticationPromptKey(false, status)));
            return true;
        case SecurityDispatchTarget::kUnlocking:
            DisplayUnlockingWindow();
            return true;
        case SecurityDispatchTarget::kFullLock:
            return HandleFullLock();
        case SecurityDispatchTarget::kNothing:
            return false;
    }
    return false;
}

FullLockCause AppDelegate::ReadFullLockCause() {
    tovak::TimeStatusRecord timeStatus;
    if (XDEV07_TOVAK_GetTimeStatus(Devices.CurrentUsbIntf.get(), timeStatus.bytes.data(), timeStatus.kLength, 0) !=
        platform::kStatusSuccess) {
        return FullLockCause::kUnknown;
    }
    return timeStatus.ClockInvalid() ? FullLockCause::kClockInvalid : FullLockCause::kKeyLost;
}

// The drive has locked itself completely: either its clock is invalid, which setting the clock mends, or
// its key is gone and it can only be set up again.
bool AppDelegate::HandleFullLock() {
    const auto cause = ReadFullLockCause();
    if (cause == FullLockCause::kUnknown) {
        return false;
    }
    if (cause == FullLockCause::kKeyLost) {
        ShowFailure(Text("IDS_ERR_TOVAK_DRIVE_LOST"));
        DisplayMainSettingsWindow(MainSettingsDisplay::kFirstDisplay);
        return true;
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
    return true;
}

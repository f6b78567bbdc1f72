// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AccessOutlets.h"
#include "app/AppDelegate.h"
#include "app/ClockTexts.h"
#include "app/SettingsOutlets.h"
#include "device/TOVAKctrl.h"

// Runs on each tick of the repeating timer: it blinks the progress text, moves a first setup on by
// one step, then refreshes both clocks. The progress text comes first, so it shows WaitCount as it
// stood before this tick's step.
void AppDelegate::TimerHandler() {
    ShowSettingProgress();
    AdvanceInitialSetting();
    ShowComputerClock();
    ShowDriveClock();
}

void AppDelegate::ShowComputerClock() {
    if (MainSettingsWindow) {
        MainSettingsWindow->SetText(outlets::PCTimeText,
                                    DateTimeText(platform_.clock.LocalFields(platform_.clock.Now())));
    }
}

void AppDelegate::ShowDriveClock() {
    if (!Devices.CurrentUsbIntf) {
        return;
    }
    tovak::TimeStatusRecord record;
    // A failed read leaves the clock and remaining-time texts as they are; the next tick tries
    // again.
    if (XDEV07_TOVAK_GetTimeStatus(Devices.CurrentUsbIntf.get(), record.bytes.data(), record.kLength, 0) !=
        platform::kStatusSuccess) {
        return;
    }
    // Only raised here: a later valid reading does not lower the flag.
    if (record.ClockInvalid()) {
        TimeStatusInvalid = true;
    }
    const std::string clock = DriveClockText(record, platform_.clock, platform_.strings);
    if (MainSettingsWindow) {
        MainSettingsWindow->SetText(outlets::DeviceTimeText, clock);
    }
    if (AuthenticateWindow) {
        AuthenticateWindow->SetText(outlets::AuthenticateDeviceTimeText, clock);
        if (DisplayRemainingTimeAuthenticateWindow) {
            AuthenticateWindow->SetText(outlets::AuthenticateRemainingTimeText,
                                        RemainingTimeText(record, platform_.strings));
        }
    }
}

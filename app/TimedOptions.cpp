// SPDX-License-Identifier: GPL-3.0-or-later
// The main settings window's timed options: the auto-clear and auto log-off periods and the box that shows
// the remaining time.
#include "app/AppDelegate.h"
#include "app/SettingsOutlets.h"
#include "device/TOVAKctrl.h"

namespace {
constexpr std::uint8_t kHintReadOption = 0;
constexpr std::uint8_t kHintWriteFlag = 1;
}  // namespace

// Checking or unchecking auto-clear starts its period afresh, in days.
void AppDelegate::MainSettingsAutoClearEnabledAction() {
    auto& window = *MainSettingsWindow;
    Flags.AutoClearSettingsChanged = true;
    window.SelectRadioTag(outlets::AutoClearDaysOrMinutesRadioButton, outlets::kTagDays);
    window.SetText(outlets::AutoClearText, "");
    const bool enabled = window.IsChecked(outlets::AutoClearEnabledCheckBox);
    window.SetEnabled(outlets::AutoClearDaysOrMinutesRadioButton, enabled);
    window.SetEnabled(outlets::AutoClearText, enabled);
    UpdateMainSettingsOKButton();
}

// A number typed for one unit is never taken for the other.
void AppDelegate::MainSettingsAutoClearDaysAction() {
    Flags.AutoClearSettingsChanged = true;
    MainSettingsWindow->SetText(outlets::AutoClearText, "");
    UpdateMainSettingsOKButton();
}

void AppDelegate::MainSettingsAutoClearMinutesAction() {
    MainSettingsAutoClearDaysAction();
}

void AppDelegate::MainSettingsAutoLogOffEnabledAction() {
    auto& window = *MainSettingsWindow;
    Flags.AutoLogOffSettingsChanged = true;
    const bool enabled = window.IsChecked(outlets::AutoLogOffEnabledCheckBox);
    if (!enabled) {
        window.SetText(outlets::AutoLogOffText, "");
    }
    window.SetEnabled(outlets::AutoLogOffText, enabled);
    UpdateMainSettingsOKButton();
}

// The box itself is read only when a commit succeeds.
void AppDelegate::MainSettingsShowRemainingTimeEnabledAction() {
    Flags.ChangeRemainingTimeSetting = true;
    UpdateMainSettingsOKButton();
}

// A failed read shows the box unchecked; it is no reason to stop the setup.
void AppDelegate::UpdateCheckBoxShowRemainingTime() {
    std::uint8_t hint = 0;
    const bool shown =
        XDEV07_TOVAK_ReadHintData(Devices.CurrentUsbIntf.get(), tovak::kHintFlagsOffset, &hint, 1, kHintReadOption) ==
            platform::kStatusSuccess &&
        (hint & tovak::kHintShowRemainingTime) != 0;
    MainSettingsWindow->SetChecked(outlets::ShowRemainingTimeCheckBox, shown);
    MainSettingsWindow->SetEnabled(outlets::ShowRemainingTimeCheckBox, true);
}

// Written after the commit has succeeded; a failure here changes nothing that the owner relies on, so it is
// not reported.
void AppDelegate::UpdateUserDefaultsShowRemainingTime() {
    StoreShowRemainingTime(MainSettingsWindow->IsChecked(outlets::ShowRemainingTimeCheckBox));
}

void AppDelegate::StoreShowRemainingTime(bool show) {
    const std::uint8_t hint = show ? tovak::kHintShowRemainingTime : 0;
    XDEV07_TOVAK_WriteHintData(Devices.CurrentUsbIntf.get(), tovak::kHintFlagsOffset, &hint, 1, kHintWriteFlag);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/DecimalText.h"
#include "app/SettingsOutlets.h"

namespace {

constexpr std::uint32_t kMaxDays = 9999;
constexpr std::uint32_t kMaxMinutes = 999;

constexpr std::string_view kDecimalDigits = "1234567890";
constexpr std::string_view kHexadecimalDigits = "1234567890ABCDEFabcdef";

// The value of a period field: digits only, from 1 to `limit`.
bool IsAcceptablePeriod(const std::string& text, std::uint32_t limit) {
    if (!AppDelegate::NumericCheck(text, false)) {
        return false;
    }
    const std::uint64_t value = LeadingDigitsValue(text, limit + std::uint64_t{1});
    return value != 0 && value <= limit;
}

bool AutoClearReady(const platform::Window& window) {
    if (!window.IsChecked(outlets::AutoClearEnabledCheckBox)) {
        return true;
    }
    const bool days = window.SelectedRadioTag(outlets::AutoClearDaysOrMinutesRadioButton) == outlets::kTagDays;
    return IsAcceptablePeriod(window.Text(outlets::AutoClearText), days ? kMaxDays : kMaxMinutes);
}

bool AutoLogOffReady(const platform::Window& window) {
    return !window.IsChecked(outlets::AutoLogOffEnabledCheckBox) ||
           IsAcceptablePeriod(window.Text(outlets::AutoLogOffText), kMaxMinutes);
}

}  // namespace

// Any edit in the window's period fields counts as a change of both periods.
void AppDelegate::MainSettingsTextDidChange() {
    Flags.AutoClearSettingsChanged = true;
    Flags.AutoLogOffSettingsChanged = true;
    UpdateMainSettingsOKButton();
}

void AppDelegate::UpdateMainSettingsOKButton() {
    if (Flags.InitialSetting) {
        UpdateMainSettingsOKButtonAtInitialization();
    } else {
        UpdateMainSettingsOKButtonAtChanging();
    }
}

// A first setup needs an accepted area plan, passwords for a secure area, and valid periods where checked.
void AppDelegate::UpdateMainSettingsOKButtonAtInitialization() {
    const auto& window = *MainSettingsWindow;
    const bool passwordsReady = !Flags.SecureAreaExist || Flags.ChangePassword;
    MainSettingsWindow->SetEnabled(
        outlets::MainSettingsOKButton,
        Flags.AreaSettingsPerformed && passwordsReady && AutoClearReady(window) && AutoLogOffReady(window));
}

// A change needs something changed, and valid periods for the periods that were touched.
void AppDelegate::UpdateMainSettingsOKButtonAtChanging() {
    const auto& window = *MainSettingsWindow;
    const bool anything = Flags.ChangePassword || Flags.AutoClearSettingsChanged || Flags.AutoLogOffSettingsChanged ||
                          Flags.ChangeRemainingTimeSetting;
    const bool autoClearFails = Flags.AutoClearSettingsChanged && !AutoClearReady(window);
    const bool autoLogOffFails = Flags.AutoLogOffSettingsChanged && !AutoLogOffReady(window);
    MainSettingsWindow->SetEnabled(outlets::MainSettingsOKButton, anything && !autoClearFails && !autoLogOffFails);
}

// Every digit of both sets is ASCII, so a byte of the UTF-8 text outside them means a character outside
// them: checking bytes decides as checking UTF-16 code units would (a full-width digit fails).
bool AppDelegate::NumericCheck(std::string_view text, bool hexadecimal) {
    const std::string_view digits = hexadecimal ? kHexadecimalDigits : kDecimalDigits;
    return text.find_first_not_of(digits) == std::string_view::npos;
}

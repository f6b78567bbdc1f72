// SPDX-License-Identifier: GPL-3.0-or-later
// Typing in a window's text field: the window that takes text input now checks its fields again.
#include "app/AppDelegate.h"
#include "app/SettingsOutlets.h"

// The mode alone decides which window's rules run; the field that changed is not looked at.
void AppDelegate::ControlTextDidChange(std::string_view /*field*/) {
    switch (TextInputMode) {
        case text_input::kMainSettings:
            if (MainSettingsWindow) {
                MainSettingsTextDidChange();
            }
            break;
        case text_input::kAuthenticateFinalStage:
        case text_input::kAuthenticateFirstStage:
            AuthenticateTextDidChange();
            break;
        case text_input::kAreaSettings:
            AreaSettingsTextDidChange();
            break;
        case text_input::kPasswordSettings:
            UpdatePasswordSettingsWindow();
            break;
        case text_input::kPasswordChange:
            UpdatePasswordChangeWindow();
            break;
        case text_input::kEncryptionKey:
            UpdateEncryptionKeyWindow();
            break;
        default:
            break;
    }
}

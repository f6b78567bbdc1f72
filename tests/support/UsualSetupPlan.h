// SPDX-License-Identifier: GPL-3.0-or-later
// The usual first setup, planned by the owner through the main settings window and its dialogs.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless/HeadlessToolkit.h"

// The owner plans the usual setup in the main settings window and its dialogs (100 MB normal, 50 MB secure,
// two passwords "first pw" and "second pw" with 5 trials, or the first alone, the key 00112233, auto-clear after 3
// days, auto-log-off after 30 minutes, the remaining time shown); OK is then enabled.
inline void PlanUsualSetupThroughTheWindows(platform::HeadlessToolkit& toolkit,
                                            platform::HeadlessWindow& window,
                                            bool twoPasswords = true) {
    toolkit.OnModalRun("AreaSettingsWindow", [](platform::HeadlessWindow& dialog) {
        dialog.TypeText("Disk1CapacityText", "100");
        dialog.TypeText("Disk2CapacityText", "50");
        dialog.Click("Disk2SecureCheckBox");
        dialog.Click("AreaSettingsOKButton");
    });
    window.Click("AreaSettingsButton");
    toolkit.OnModalRun("PasswordSettingsWindow", [twoPasswords](platform::HeadlessWindow& dialog) {
        dialog.PickRadioTag("PS_1stOnlyOr1stAnd2ndRadioButton", twoPasswords ? 1 : 0);
        dialog.TypeText("PS_1stPasswordText", "first pw");
        dialog.TypeText("PS_Again1stPasswordText", "first pw");
        if (twoPasswords) {
            dialog.TypeText("PS_2ndPasswordText", "second pw");
            dialog.TypeText("PS_Again2ndPasswordText", "second pw");
            dialog.TypeText("PS_2ndPasswordNumberOfTrials", "5");
        }
        dialog.Click("PS_OKButton");
    });
    window.Click("PasswordSettingsButton");
    window.PickRadioTag("EncryptionKeyAutoManualSelectRadioButton", 1);
    toolkit.OnModalRun("EncryptionKeyWindow", [](platform::HeadlessWindow& dialog) {
        dialog.TypeText("EncryptionKeyText", "00112233");
        dialog.Click("EncryptionKeyOKButton");
    });
    window.Click("EncryptionKeyButton");
    window.Click("AutoClearEnabledCheckBox");
    // Picking a unit empties the number, so it comes first.
    window.PickRadioTag("AutoClearDaysOrMinutesRadioButton", 0);
    window.TypeText("AutoClearText", "3");
    window.Click("AutoLogOffEnabledCheckBox");
    window.TypeText("AutoLogOffText", "30");
    window.Click("ShowRemainingTimeCheckBox");
    ASSERT_TRUE(window.IsEnabled("MainSettingsOKButton"));
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// A window of the application and the controls the controller reaches it through.
struct WindowOutlets {
    std::string window;
    std::vector<std::string> outlets;
};

// The settings windows, with every outlet and every button the controller wires.
inline const std::vector<WindowOutlets>& SettingsWindowOutlets() {
    static const std::vector<WindowOutlets> windows = {
        {"MainSettingsWindow",
         {"TovakDriveComboBox",
          "PCTimeText",
          "DeviceTimeText",
          "TotalCapacityText",
          "FreeCapacityText",
          "AreaInfosTableView",
          "AreaSettingsButton",
          "PasswordSettingsButton",
          "EncryptionKeyAutoManualSelectRadioButton",
          "EncryptionKeyButton",
          "AutoClearEnabledCheckBox",
          "AutoClearDaysOrMinutesRadioButton",
          "AutoClearText",
          "EraseEncryptionKeyButton",
          "AutoLogOffEnabledCheckBox",
          "AutoLogOffText",
          "ShowRemainingTimeCheckBox",
          "MainSettingsOKButton",
          "MainSettingsSetTimeButton",
          "MainSettingsClearAllButton",
          "MainSettingsCancelButton"}},
        {"AreaSettingsWindow",
         {"Disk1CapacityText",
          "Disk2CapacityText",
          "Disk3CapacityText",
          "Disk1SecureCheckBox",
          "Disk2SecureCheckBox",
          "Disk3SecureCheckBox",
          "LeftCapacityText",
          "AreaSettingsOKButton",
          "AreaSettingsCancelButton"}},
        {"EncryptionKeyWindow", {"EncryptionKeyText", "EncryptionKeyOKButton", "EncryptionKeyCancelButton"}},
        {"PasswordSettingsWindow",
         {"PS_1stOnlyOr1stAnd2ndRadioButton",
          "PS_1stPasswordText",
          "PS_Again1stPasswordText",
          "PS_2ndPasswordText",
          "PS_Again2ndPasswordText",
          "PS_2ndPasswordNumberOfTrials",
          "PS_OKButton",
          "PasswordSettingsCancelButton"}},
        {"PasswordChangeWindow",
         {"PC_1stOnlyOr1stAnd2ndRadioButton",
          "PC_Current1stPasswordText",
          "PC_New1stPasswordText",
          "PC_AgainNew1stPasswordText",
          "PC_Current2ndPasswordText",
          "PC_New2ndPasswordText",
          "PC_AgainNew2ndPasswordText",
          "PC_2ndPasswordNumberOfTrials",
          "PC_OKButton",
          "PasswordChangeCancelButton"}},
    };
    return windows;
}

// The radio groups of the settings windows; each cell's id is its tag, 0 and 1.
inline const std::vector<std::pair<std::string, std::string>>& SettingsRadioGroups() {
    static const std::vector<std::pair<std::string, std::string>> groups = {
        {"MainSettingsWindow", "EncryptionKeyAutoManualSelectRadioButton"},
        {"MainSettingsWindow", "AutoClearDaysOrMinutesRadioButton"},
        {"PasswordSettingsWindow", "PS_1stOnlyOr1stAnd2ndRadioButton"},
        {"PasswordChangeWindow", "PC_1stOnlyOr1stAnd2ndRadioButton"},
    };
    return groups;
}

}  // namespace testing_support

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

// The names of the settings windows and of their controls, as their interface descriptions give them.
namespace outlets {

inline constexpr std::string_view MainSettingsWindow = "MainSettingsWindow";
inline constexpr std::string_view TovakDriveComboBox = "TovakDriveComboBox";
inline constexpr std::string_view PCTimeText = "PCTimeText";
inline constexpr std::string_view DeviceTimeText = "DeviceTimeText";
inline constexpr std::string_view TotalCapacityText = "TotalCapacityText";
inline constexpr std::string_view FreeCapacityText = "FreeCapacityText";
inline constexpr std::string_view AreaInfosTableView = "AreaInfosTableView";
inline constexpr std::string_view AreaSettingsButton = "AreaSettingsButton";
inline constexpr std::string_view PasswordSettingsButton = "PasswordSettingsButton";
inline constexpr std::string_view EncryptionKeyAutoManualSelectRadioButton = "EncryptionKeyAutoManualSelectRadioButton";
inline constexpr int kTagDriveKey = 0;  // the drive makes the key
inline constexpr int kTagTypedKey = 1;  // the owner types it
inline constexpr std::string_view EncryptionKeyButton = "EncryptionKeyButton";
inline constexpr std::string_view AutoClearEnabledCheckBox = "AutoClearEnabledCheckBox";
inline constexpr std::string_view AutoClearDaysOrMinutesRadioButton = "AutoClearDaysOrMinutesRadioButton";
inline constexpr int kTagDays = 0;
inline constexpr int kTagMinutes = 1;
inline constexpr std::string_view AutoClearText = "AutoClearText";
inline constexpr std::string_view EraseEncryptionKeyButton = "EraseEncryptionKeyButton";
inline constexpr std::string_view AutoLogOffEnabledCheckBox = "AutoLogOffEnabledCheckBox";
inline constexpr std::string_view AutoLogOffText = "AutoLogOffText";
inline constexpr std::string_view ShowRemainingTimeCheckBox = "ShowRemainingTimeCheckBox";
inline constexpr std::string_view MainSettingsOKButton = "MainSettingsOKButton";
inline constexpr std::string_view MainSettingsSetTimeButton = "MainSettingsSetTimeButton";
inline constexpr std::string_view MainSettingsClearAllButton = "MainSettingsClearAllButton";
inline constexpr std::string_view MainSettingsCancelButton = "MainSettingsCancelButton";

inline constexpr std::string_view AreaSettingsWindow = "AreaSettingsWindow";
inline constexpr std::string_view Disk1CapacityText = "Disk1CapacityText";
inline constexpr std::string_view Disk2CapacityText = "Disk2CapacityText";
inline constexpr std::string_view Disk3CapacityText = "Disk3CapacityText";
inline constexpr std::string_view Disk1SecureCheckBox = "Disk1SecureCheckBox";
inline constexpr std::string_view Disk2SecureCheckBox = "Disk2SecureCheckBox";
inline constexpr std::string_view Disk3SecureCheckBox = "Disk3SecureCheckBox";
inline constexpr std::string_view LeftCapacityText = "LeftCapacityText";
inline constexpr std::string_view AreaSettingsOKButton = "AreaSettingsOKButton";
inline constexpr std::string_view AreaSettingsCancelButton = "AreaSettingsCancelButton";

inline constexpr std::string_view EncryptionKeyWindow = "EncryptionKeyWindow";
inline constexpr std::string_view EncryptionKeyText = "EncryptionKeyText";
inline constexpr std::string_view EncryptionKeyOKButton = "EncryptionKeyOKButton";
inline constexpr std::string_view EncryptionKeyCancelButton = "EncryptionKeyCancelButton";

inline constexpr std::string_view PasswordSettingsWindow = "PasswordSettingsWindow";
// The tags of this group and of PC_1stOnlyOr1stAnd2ndRadioButton.
inline constexpr std::string_view PS_1stOnlyOr1stAnd2ndRadioButton = "PS_1stOnlyOr1stAnd2ndRadioButton";
inline constexpr int kTagFirstOnly = 0;       // the first password only
inline constexpr int kTagFirstAndSecond = 1;  // a first and a second password
inline constexpr std::string_view PS_1stPasswordText = "PS_1stPasswordText";
inline constexpr std::string_view PS_Again1stPasswordText = "PS_Again1stPasswordText";
inline constexpr std::string_view PS_2ndPasswordText = "PS_2ndPasswordText";
inline constexpr std::string_view PS_Again2ndPasswordText = "PS_Again2ndPasswordText";
inline constexpr std::string_view PS_2ndPasswordNumberOfTrials = "PS_2ndPasswordNumberOfTrials";
inline constexpr std::string_view PS_OKButton = "PS_OKButton";
inline constexpr std::string_view PasswordSettingsCancelButton = "PasswordSettingsCancelButton";

inline constexpr std::string_view PasswordChangeWindow = "PasswordChangeWindow";
inline constexpr std::string_view PC_1stOnlyOr1stAnd2ndRadioButton = "PC_1stOnlyOr1stAnd2ndRadioButton";
inline constexpr std::string_view PC_Current1stPasswordText = "PC_Current1stPasswordText";
inline constexpr std::string_view PC_New1stPasswordText = "PC_New1stPasswordText";
inline constexpr std::string_view PC_AgainNew1stPasswordText = "PC_AgainNew1stPasswordText";
inline constexpr std::string_view PC_Current2ndPasswordText = "PC_Current2ndPasswordText";
inline constexpr std::string_view PC_New2ndPasswordText = "PC_New2ndPasswordText";
inline constexpr std::string_view PC_AgainNew2ndPasswordText = "PC_AgainNew2ndPasswordText";
inline constexpr std::string_view PC_2ndPasswordNumberOfTrials = "PC_2ndPasswordNumberOfTrials";
inline constexpr std::string_view PC_OKButton = "PC_OKButton";
inline constexpr std::string_view PasswordChangeCancelButton = "PasswordChangeCancelButton";

}  // namespace outlets

// Values of AppDelegate::TextInputMode: which window's fields are live, so that a text change reaches its rules.
namespace text_input {
inline constexpr std::uint8_t kMainSettings = 0;
inline constexpr std::uint8_t kAuthenticateFinalStage = 1;
inline constexpr std::uint8_t kAuthenticateFirstStage = 2;
inline constexpr std::uint8_t kAreaSettings = 3;
inline constexpr std::uint8_t kPasswordSettings = 4;
inline constexpr std::uint8_t kPasswordChange = 5;
inline constexpr std::uint8_t kEncryptionKey = 6;
}  // namespace text_input

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

#include "app/Outlets.h"

// The names of the settings windows and of their controls, as their interface descriptions give them.
namespace outlets {

// Names each control once, paired with its kind, so that the handlers pass a constant instead of a
// loose string. The controls are grouped by window; each group ends in an array that lists them,
// and kSettingsWindows joins each window's name to its array. A new control therefore needs both
// its constant and an entry in the array. The radio tags are the numbers compared with a group's
// selected tag, and the text_input values choose which window's rules run after typing.
inline constexpr std::string_view MainSettingsWindow = "MainSettingsWindow";
inline constexpr Outlet TovakDriveComboBox{"TovakDriveComboBox", Kind::kComboBox};
// Rewritten by ShowComputerClock on each timer tick while the main settings window exists.
inline constexpr Outlet PCTimeText{"PCTimeText", Kind::kLabel};
// Rewritten by ShowDriveClock after a successful read of the drive's time; when the read fails,
// the earlier text stays.
inline constexpr Outlet DeviceTimeText{"DeviceTimeText", Kind::kLabel};
inline constexpr Outlet TotalCapacityText{"TotalCapacityText", Kind::kLabel};
inline constexpr Outlet FreeCapacityText{"FreeCapacityText", Kind::kLabel};
inline constexpr Outlet AreaInfosTableView{"AreaInfosTableView", Kind::kTable};
inline constexpr Outlet AreaSettingsButton{"AreaSettingsButton", Kind::kButton};
inline constexpr Outlet PasswordSettingsButton{"PasswordSettingsButton", Kind::kButton};
inline constexpr Outlet EncryptionKeyAutoManualSelectRadioButton{"EncryptionKeyAutoManualSelectRadioButton",
                                                                 Kind::kRadioGroup};
inline constexpr int kTagDriveKey = 0;  // the drive makes the key
inline constexpr int kTagTypedKey = 1;  // the owner types it
inline constexpr Outlet EncryptionKeyButton{"EncryptionKeyButton", Kind::kButton};
// While this is unchecked, AutoClearReady passes without looking at the unit or the number. Each
// click sets the unit back to days and empties the number.
inline constexpr Outlet AutoClearEnabledCheckBox{"AutoClearEnabledCheckBox", Kind::kCheckBox};
// The unit decides the upper limit of AutoClearText: 9999 for days, 999 for minutes. Changing it
// empties the text, so 1500 typed as days cannot stay behind as minutes.
inline constexpr Outlet AutoClearDaysOrMinutesRadioButton{"AutoClearDaysOrMinutesRadioButton", Kind::kRadioGroup};
// AutoClearReady compares the selected tag with this value alone and takes any other tag for
// minutes, with the lower limit.
inline constexpr int kTagDays = 0;
inline constexpr int kTagMinutes = 1;
// Accepted with decimal digits only and a value from 1 to the unit's limit: "0" and "12a" fail. An
// edit marks both this period and the log-off period as changed, so both are checked again where
// their boxes are checked.
inline constexpr Outlet AutoClearText{"AutoClearText", Kind::kTextField};
inline constexpr Outlet EraseEncryptionKeyButton{"EraseEncryptionKeyButton", Kind::kButton};
// Unchecking empties and disables AutoLogOffText; checking enables it and leaves its text alone.
// This differs from the auto-clear box, which empties its number either way.
inline constexpr Outlet AutoLogOffEnabledCheckBox{"AutoLogOffEnabledCheckBox", Kind::kCheckBox};
// Has no choice of unit: the value runs from 1 to 999, the same limit as auto-clear in minutes.
inline constexpr Outlet AutoLogOffText{"AutoLogOffText", Kind::kTextField};
// Set from one bit of the drive's hint data, and unchecked if that read fails. A click only marks
// the setting as changed; the bit is written from the box's state later.
inline constexpr Outlet ShowRemainingTimeCheckBox{"ShowRemainingTimeCheckBox", Kind::kCheckBox};
// Enabled or disabled again after each edit or click that touches a period or the remaining-time
// box. A first setup and a later change follow different conditions, chosen by
// Flags.InitialSetting.
inline constexpr Outlet MainSettingsOKButton{"MainSettingsOKButton", Kind::kButton};
inline constexpr Outlet MainSettingsSetTimeButton{"MainSettingsSetTimeButton", Kind::kButton};
inline constexpr Outlet MainSettingsClearAllButton{"MainSettingsClearAllButton", Kind::kButton};
inline constexpr Outlet MainSettingsCancelButton{"MainSettingsCancelButton", Kind::kButton};
// Has to follow the constants it copies. The tags are plain numbers, not controls, so they are not
// listed.
inline constexpr Outlet kMainSettingsOutlets[] = {TovakDriveComboBox,
                                                  PCTimeText,
                                                  DeviceTimeText,
                                                  TotalCapacityText,
                                                  FreeCapacityText,
                                                  AreaInfosTableView,
                                                  AreaSettingsButton,
                                                  PasswordSettingsButton,
                                                  EncryptionKeyAutoManualSelectRadioButton,
                                                  EncryptionKeyButton,
                                                  AutoClearEnabledCheckBox,
                                                  AutoClearDaysOrMinutesRadioButton,
                                                  AutoClearText,
                                                  EraseEncryptionKeyButton,
                                                  AutoLogOffEnabledCheckBox,
                                                  AutoLogOffText,
                                                  ShowRemainingTimeCheckBox,
                                                  MainSettingsOKButton,
                                                  MainSettingsSetTimeButton,
                                                  MainSettingsClearAllButton,
                                                  MainSettingsCancelButton};

// Typing in this window is checked by AreaSettingsTextDidChange while TextInputMode is
// kAreaSettings.
inline constexpr std::string_view AreaSettingsWindow = "AreaSettingsWindow";
inline constexpr Outlet Disk1CapacityText{"Disk1CapacityText", Kind::kTextField};
inline constexpr Outlet Disk2CapacityText{"Disk2CapacityText", Kind::kTextField};
inline constexpr Outlet Disk3CapacityText{"Disk3CapacityText", Kind::kTextField};
inline constexpr Outlet Disk1SecureCheckBox{"Disk1SecureCheckBox", Kind::kCheckBox};
inline constexpr Outlet Disk2SecureCheckBox{"Disk2SecureCheckBox", Kind::kCheckBox};
inline constexpr Outlet Disk3SecureCheckBox{"Disk3SecureCheckBox", Kind::kCheckBox};
// A label, unlike the three capacity fields, so it shows a text and takes no typing.
inline constexpr Outlet LeftCapacityText{"LeftCapacityText", Kind::kLabel};
inline constexpr Outlet AreaSettingsOKButton{"AreaSettingsOKButton", Kind::kButton};
inline constexpr Outlet AreaSettingsCancelButton{"AreaSettingsCancelButton", Kind::kButton};
inline constexpr Outlet kAreaSettingsOutlets[] = {Disk1CapacityText,
                                                  Disk2CapacityText,
                                                  Disk3CapacityText,
                                                  Disk1SecureCheckBox,
                                                  Disk2SecureCheckBox,
                                                  Disk3SecureCheckBox,
                                                  LeftCapacityText,
                                                  AreaSettingsOKButton,
                                                  AreaSettingsCancelButton};

// Typing here runs UpdateEncryptionKeyWindow while TextInputMode is kEncryptionKey.
inline constexpr std::string_view EncryptionKeyWindow = "EncryptionKeyWindow";
inline constexpr Outlet EncryptionKeyText{"EncryptionKeyText", Kind::kTextField};
// Why OK is disabled, while it is.
inline constexpr Outlet EncryptionKeyReasonText{"EncryptionKeyReasonText", Kind::kLabel};
inline constexpr Outlet EncryptionKeyOKButton{"EncryptionKeyOKButton", Kind::kButton};
inline constexpr Outlet EncryptionKeyCancelButton{"EncryptionKeyCancelButton", Kind::kButton};
inline constexpr Outlet kEncryptionKeyOutlets[] = {
    EncryptionKeyText, EncryptionKeyReasonText, EncryptionKeyOKButton, EncryptionKeyCancelButton};

inline constexpr std::string_view PasswordSettingsWindow = "PasswordSettingsWindow";
// The tags of this group and of PC_1stOnlyOr1stAnd2ndRadioButton.
inline constexpr Outlet PS_1stOnlyOr1stAnd2ndRadioButton{"PS_1stOnlyOr1stAnd2ndRadioButton", Kind::kRadioGroup};
// A tag has meaning only within its own group: 0 is also kTagDays and kTagDriveKey, so a selected
// tag must be compared with the constants of the group it was read from.
inline constexpr int kTagFirstOnly = 0;       // the first password only
inline constexpr int kTagFirstAndSecond = 1;  // a first and a second password
// The prefix keeps these names apart from those of the password change window in the same
// namespace, and lets them be identifiers, which cannot begin with a digit.
inline constexpr Outlet PS_1stPasswordText{"PS_1stPasswordText", Kind::kTextField};
inline constexpr Outlet PS_Again1stPasswordText{"PS_Again1stPasswordText", Kind::kTextField};
inline constexpr Outlet PS_2ndPasswordText{"PS_2ndPasswordText", Kind::kTextField};
inline constexpr Outlet PS_Again2ndPasswordText{"PS_Again2ndPasswordText", Kind::kTextField};
// A text field like the password fields, so an edit here also runs UpdatePasswordSettingsWindow.
inline constexpr Outlet PS_2ndPasswordNumberOfTrials{"PS_2ndPasswordNumberOfTrials", Kind::kTextField};
inline constexpr Outlet PS_OKButton{"PS_OKButton", Kind::kButton};
inline constexpr Outlet PasswordSettingsCancelButton{"PasswordSettingsCancelButton", Kind::kButton};
inline constexpr Outlet kPasswordSettingsOutlets[] = {PS_1stOnlyOr1stAnd2ndRadioButton,
                                                      PS_1stPasswordText,
                                                      PS_Again1stPasswordText,
                                                      PS_2ndPasswordText,
                                                      PS_Again2ndPasswordText,
                                                      PS_2ndPasswordNumberOfTrials,
                                                      PS_OKButton,
                                                      PasswordSettingsCancelButton};

inline constexpr std::string_view PasswordChangeWindow = "PasswordChangeWindow";
// Uses kTagFirstOnly and kTagFirstAndSecond too, so changing either value affects both password
// windows.
inline constexpr Outlet PC_1stOnlyOr1stAnd2ndRadioButton{"PC_1stOnlyOr1stAnd2ndRadioButton", Kind::kRadioGroup};
inline constexpr Outlet PC_Current1stPasswordText{"PC_Current1stPasswordText", Kind::kTextField};
inline constexpr Outlet PC_New1stPasswordText{"PC_New1stPasswordText", Kind::kTextField};
inline constexpr Outlet PC_AgainNew1stPasswordText{"PC_AgainNew1stPasswordText", Kind::kTextField};
inline constexpr Outlet PC_Current2ndPasswordText{"PC_Current2ndPasswordText", Kind::kTextField};
inline constexpr Outlet PC_New2ndPasswordText{"PC_New2ndPasswordText", Kind::kTextField};
inline constexpr Outlet PC_AgainNew2ndPasswordText{"PC_AgainNew2ndPasswordText", Kind::kTextField};
inline constexpr Outlet PC_2ndPasswordNumberOfTrials{"PC_2ndPasswordNumberOfTrials", Kind::kTextField};
inline constexpr Outlet PC_OKButton{"PC_OKButton", Kind::kButton};
inline constexpr Outlet PasswordChangeCancelButton{"PasswordChangeCancelButton", Kind::kButton};
// Lists the controls of this window only; the PS_ controls belong to the array above.
inline constexpr Outlet kPasswordChangeOutlets[] = {PC_1stOnlyOr1stAnd2ndRadioButton,
                                                    PC_Current1stPasswordText,
                                                    PC_New1stPasswordText,
                                                    PC_AgainNew1stPasswordText,
                                                    PC_Current2ndPasswordText,
                                                    PC_New2ndPasswordText,
                                                    PC_AgainNew2ndPasswordText,
                                                    PC_2ndPasswordNumberOfTrials,
                                                    PC_OKButton,
                                                    PasswordChangeCancelButton};

// Each row must pair a window with its own array. The arrays all hold Outlet values, so a row with
// the wrong array would still compile.
inline constexpr WindowOutlets kSettingsWindows[] = {
    {MainSettingsWindow, kMainSettingsOutlets},
    {AreaSettingsWindow, kAreaSettingsOutlets},
    {EncryptionKeyWindow, kEncryptionKeyOutlets},
    {PasswordSettingsWindow, kPasswordSettingsOutlets},
    {PasswordChangeWindow, kPasswordChangeOutlets},
};

}  // namespace outlets

// Values of AppDelegate::TextInputMode: which window's fields are live, so that a text change reaches its rules.
namespace text_input {
// The one mode for which ControlTextDidChange first tests that the window exists, because its
// handler goes on to use MainSettingsWindow.
inline constexpr std::uint8_t kMainSettings = 0;
// Both authentication stages lead to AuthenticateTextDidChange, so the dispatch itself does not
// tell them apart.
inline constexpr std::uint8_t kAuthenticateFinalStage = 1;
inline constexpr std::uint8_t kAuthenticateFirstStage = 2;
inline constexpr std::uint8_t kAreaSettings = 3;
inline constexpr std::uint8_t kPasswordSettings = 4;
inline constexpr std::uint8_t kPasswordChange = 5;
// ControlTextDidChange ignores a value outside this set, such as 7. A new mode needs its own case
// there, or typing in its window would check nothing.
inline constexpr std::uint8_t kEncryptionKey = 6;
}  // namespace text_input

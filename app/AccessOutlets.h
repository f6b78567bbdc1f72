// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Outlets.h"

// The names of the windows that choose, unlock and leave a drive, and of the progress window of a first setup,
// and of their controls, as their interface descriptions give them.
namespace outlets {

// Pairs each control's name with its kind and groups the pairs by window. Each window has a name
// constant, one Outlet per control and an array of those outlets; kAccessWindows at the end joins
// the names to the arrays. Everything here is a compile-time constant, so there is no state and no
// order of calls. The controller's LoadWindowOnce takes a window and its buttons by such names, so
// the spelling must match the interface descriptions.
inline constexpr std::string_view SelectTovakWindow = "SelectTovakWindow";
inline constexpr Outlet SelectTovakComboBox{"SelectTovakComboBox", Kind::kComboBox};
inline constexpr Outlet SelectTovakPermissionNote{"SelectTovakPermissionNote", Kind::kLabel};
inline constexpr Outlet SelectTovakUpdate{"SelectTovakUpdate", Kind::kButton};
inline constexpr Outlet SelectTovakOK{"SelectTovakOK", Kind::kButton};
inline constexpr Outlet SelectTovakCancel{"SelectTovakCancel", Kind::kButton};
// Gathers the five outlets above for kAccessWindows. A new outlet that is not added here still
// compiles, but the table does not hold it.
inline constexpr Outlet kSelectTovakOutlets[] = {
    SelectTovakComboBox, SelectTovakPermissionNote, SelectTovakUpdate, SelectTovakOK, SelectTovakCancel};

// AppDelegate has a member of this same name, the loaded window, as it has for the other four
// windows here. Inside its methods the plain name means that member, so the string needs the
// outlets:: prefix.
inline constexpr std::string_view AuthenticateWindow = "AuthenticateWindow";
inline constexpr Outlet AuthenticateMessage{"AuthenticateMessage", Kind::kLabel};
// The one outlet of kind kTextField in this header.
inline constexpr Outlet AuthenticateTextField{"AuthenticateTextField", Kind::kTextField};
inline constexpr Outlet AuthenticateDeviceTimeText{"AuthenticateDeviceTimeText", Kind::kLabel};
inline constexpr Outlet AuthenticateRemainingTimeTitleText{"AuthenticateRemainingTimeTitleText", Kind::kLabel};
inline constexpr Outlet AuthenticateRemainingTimeText{"AuthenticateRemainingTimeText", Kind::kLabel};
inline constexpr Outlet AuthenticateSubmit{"AuthenticateSubmit", Kind::kButton};
inline constexpr Outlet AuthenticateCancel{"AuthenticateCancel", Kind::kButton};
inline constexpr Outlet kAuthenticateOutlets[] = {AuthenticateMessage,
                                                  AuthenticateTextField,
                                                  AuthenticateDeviceTimeText,
                                                  AuthenticateRemainingTimeTitleText,
                                                  AuthenticateRemainingTimeText,
                                                  AuthenticateSubmit,
                                                  AuthenticateCancel};

inline constexpr std::string_view UnlockedWindow = "UnlockedWindow";
inline constexpr Outlet UnlockedOK{"UnlockedOK", Kind::kButton};
// Log-off and setup are offered by the unlocking window too, under names of its own, because the
// controller has a separate action for each window's button.
inline constexpr Outlet UnlockedLogOff{"UnlockedLogOff", Kind::kButton};
inline constexpr Outlet UnlockedSetup{"UnlockedSetup", Kind::kButton};
inline constexpr Outlet kUnlockedOutlets[] = {UnlockedOK, UnlockedLogOff, UnlockedSetup};

// The window of a drive that is already unlocked when the program finds it.
inline constexpr std::string_view UnlockingWindow = "UnlockingWindow";
inline constexpr Outlet UnlockingCancel{"UnlockingCancel", Kind::kButton};
inline constexpr Outlet UnlockingLogOff{"UnlockingLogOff", Kind::kButton};
inline constexpr Outlet UnlockingSetup{"UnlockingSetup", Kind::kButton};
inline constexpr Outlet kUnlockingOutlets[] = {UnlockingCancel, UnlockingLogOff, UnlockingSetup};

inline constexpr std::string_view TovakSettingWindow = "TovakSettingWindow";
inline constexpr Outlet TovakSettingText{"TovakSettingText", Kind::kLabel};
inline constexpr Outlet TovakSettingOKButton{"TovakSettingOKButton", Kind::kButton};
inline constexpr Outlet kTovakSettingOutlets[] = {TovakSettingText, TovakSettingOKButton};

// Stays below the arrays, which must be declared before a row can name them. The rows take arrays
// of different lengths, so a name paired with another window's array would still compile; check
// both halves when adding a window.
inline constexpr WindowOutlets kAccessWindows[] = {
    {SelectTovakWindow, kSelectTovakOutlets},
    {AuthenticateWindow, kAuthenticateOutlets},
    {UnlockedWindow, kUnlockedOutlets},
    {UnlockingWindow, kUnlockingOutlets},
    {TovakSettingWindow, kTovakSettingOutlets},
};

}  // namespace outlets

// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include "app/AccessOutlets.h"
#include "app/AppDelegate.h"
#include "app/TextFormat.h"

// Lists the drives on the bus by their table index; a drive that has gone is not offered. The owner's
// choice survives a refill while the drive is still listed.
void AppDelegate::DisplaySelectTovakWindow() {
    LoadWindowOnce(SelectTovakWindow,
                   outlets::SelectTovakWindow,
                   {{outlets::SelectTovakUpdate, &AppDelegate::SelectTovakUpdateAction},
                    {outlets::SelectTovakOK, &AppDelegate::SelectTovakOKAction},
                    {outlets::SelectTovakCancel, &AppDelegate::SelectTovakCancelAction}});
    auto& window = *SelectTovakWindow;
    const auto chosen = ChosenTableIndex();
    window.ComboRemoveAll(outlets::SelectTovakComboBox);
    selectTovakEntries_.clear();
    for (std::uint8_t index = 0; index < Devices.DevCnt; ++index) {
        if (!Devices.Gone[index]) {
            selectTovakEntries_.push_back(index);
            window.ComboAddItem(outlets::SelectTovakComboBox,
                                FormatText(Text("IDS_DEVICE_ITEM"), {std::to_string(index)}));
        }
    }
    const bool found = !selectTovakEntries_.empty();
    if (!found) {
        window.ComboAddItem(outlets::SelectTovakComboBox, Text("IDS_ERR_NOT_FOUND_TOVAK"));
    }
    window.SetEnabled(outlets::SelectTovakComboBox, found);
    window.SetEnabled(outlets::SelectTovakOK, found);
    // The not-found face may come back when the last drive leaves: Update is then live again, and Return
    // presses it, so that the window works by keyboard alone.
    window.SetEnabled(outlets::SelectTovakUpdate, !found);
    window.SetDefaultButton(found ? outlets::SelectTovakOK : outlets::SelectTovakUpdate);
    // A drive that was seen but may not be opened is otherwise indistinguishable from no drive at all.
    const bool permissionDenied = !found && Devices.PermissionDeniedCount > 0;
    window.SetText(outlets::SelectTovakPermissionNote, permissionDenied ? Text("IDS_ERR_USB_PERMISSION") : "");
    window.SetHidden(outlets::SelectTovakPermissionNote, !permissionDenied);
    const auto kept =
        chosen ? std::find(selectTovakEntries_.begin(), selectTovakEntries_.end(), *chosen) : selectTovakEntries_.end();
    window.ComboSelect(outlets::SelectTovakComboBox,
                       kept == selectTovakEntries_.end() ? 0 : static_cast<int>(kept - selectTovakEntries_.begin()));
}

std::optional<std::uint8_t> AppDelegate::ChosenTableIndex() const {
    if (!SelectTovakWindow) {
        return std::nullopt;
    }
    const int item = SelectTovakWindow->ComboSelectedIndex(outlets::SelectTovakComboBox);
    // Only an entry of the list may be chosen; an item beyond it (or none) chooses nothing.
    if (item < 0 || static_cast<std::size_t>(item) >= selectTovakEntries_.size()) {
        return std::nullopt;
    }
    return selectTovakEntries_[static_cast<std::size_t>(item)];
}

void AppDelegate::ShowSelectTovakWindow() {
    DisplaySelectTovakWindow();
    ShowWindow(*SelectTovakWindow);
}

void AppDelegate::SelectTovakUpdateAction() {
    DisplaySelectTovakWindow();
}

void AppDelegate::SelectTovakOKAction() {
    const auto index = ChosenTableIndex();
    if (!index) {
        return;
    }
    SelectTovakWindow->Close();
    Devices.CurrentUsbIntf = Devices.UsbIntf[*index];
    Devices.SelectedTovakIndex = *index;
    DispatchCurrentDrive();
}

void AppDelegate::SelectTovakCancelAction() {
    TerminateApplication();
}

// A hot-plug notice refreshes the list as Update would, so that it never offers a drive that has gone and
// shows one that has come.
void AppDelegate::UsbDevicesChanged() {
    // Once the run is ending, a drive that leaves has been told of already, or no longer matters; a log-off
    // under way tells of it itself.
    if (ending_ || logOffUnderWay_) {
        return;
    }
    if (LeaveWindowOfRemovedDrive()) {
        return;
    }
    if (SelectTovakWindow && SelectTovakWindow->IsVisible()) {
        DisplaySelectTovakWindow();
    }
}

// A window that waits for the owner on a drive that has gone can do nothing more: the owner is told at once,
// and taken back to the choice of drives, where the drive can be chosen again once it is back.
bool AppDelegate::LeaveWindowOfRemovedDrive() {
    if (!Devices.CurrentUsbIntf || !IsCurrentDriveGone(Devices)) {
        return false;
    }
    platform::Window* const waiting[] = {AuthenticateWindow.get(), UnlockedWindow.get(), UnlockingWindow.get()};
    const auto visible = std::find_if(std::begin(waiting), std::end(waiting), [](const platform::Window* window) {
        return window != nullptr && window->IsVisible();
    });
    if (visible == std::end(waiting)) {
        return false;
    }
    (*visible)->Close();
    Devices.CurrentUsbIntf = nullptr;
    ShowFailure(Text("IDS_ERR_TOVAK_REMOVED"));
    ShowSelectTovakWindow();
    return true;
}

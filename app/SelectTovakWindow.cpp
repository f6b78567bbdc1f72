#include "app/AppDelegate.h"
#include "app/TextFormat.h"

namespace {
constexpr std::string_view kWindow = "SelectTovakWindow";
constexpr std::string_view kComboBox = "SelectTovakComboBox";
constexpr std::string_view kUpdate = "SelectTovakUpdate";
constexpr std::string_view kOk = "SelectTovakOK";
constexpr std::string_view kCancel = "SelectTovakCancel";
constexpr std::string_view kPermissionNote = "SelectTovakPermissionNote";
}  // namespace

void AppDelegate::DisplaySelectTovakWindow() {
    LoadWindowOnce(SelectTovakWindow,
                   kWindow,
                   {{kUpdate, &AppDelegate::SelectTovakUpdateAction},
                    {kOk, &AppDelegate::SelectTovakOKAction},
                    {kCancel, &AppDelegate::SelectTovakCancelAction}});
    auto& window = *SelectTovakWindow;
    window.ComboRemoveAll(kComboBox);
    if (Devices.DevCnt != 0) {
        for (int index = 0; index < Devices.DevCnt; ++index) {
            window.ComboAddItem(kComboBox, FormatText(Text("IDS_DEVICE_ITEM"), {std::to_string(index)}));
        }
        window.SetEnabled(kComboBox, true);
        window.SetEnabled(kOk, true);
        window.SetEnabled(kUpdate, false);
        window.SetText(kPermissionNote, "");
    } else {
        window.ComboAddItem(kComboBox, Text("IDS_ERR_NOT_FOUND_TOVAK"));
        window.SetEnabled(kComboBox, false);
        window.SetEnabled(kOk, false);
        // A drive that was seen but may not be opened is otherwise indistinguishable from no drive at all.
        window.SetText(kPermissionNote, Devices.PermissionDeniedCount > 0 ? Text("IDS_ERR_USB_PERMISSION") : "");
    }
    window.ComboSelect(kComboBox, 0);
}

void AppDelegate::ShowSelectTovakWindow() {
    DisplaySelectTovakWindow();
    ShowWindow(*SelectTovakWindow);
}

void AppDelegate::SelectTovakUpdateAction() {
    DisplaySelectTovakWindow();
}

void AppDelegate::SelectTovakOKAction() {
    const int index = SelectTovakWindow->ComboSelectedIndex(kComboBox);
    // Only an entry of the table may become the current drive; without a selection OK does nothing.
    if (index < 0 || index >= Devices.DevCnt) {
        return;
    }
    SelectTovakWindow->Close();
    Devices.CurrentUsbIntf = Devices.UsbIntf[static_cast<std::size_t>(index)];
    Devices.SelectedTovakIndex = static_cast<std::uint8_t>(index);
    DispatchCurrentDrive();
}

void AppDelegate::SelectTovakCancelAction() {
    TerminateApplication();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"

// Sets up the controller and gives it the shared steps for loading and showing windows. The
// services are held by reference and the quit handler captures this, so the services must outlive
// the controller, which must outlive any quit request.
AppDelegate::AppDelegate(PlatformServices services) : platform_(services) {
    platform_.loop.SetQuitRequestHandler([this] { return ApplicationShouldTerminate(); });
}

AppDelegate::~AppDelegate() = default;

// Loaded windows stay loaded, and WaitCount keeps its value.
void AppDelegate::ResetApplicationState() {
    Devices = DeviceTable{};
    AlwaysUseSelectTovakWindow = false;
    TextInputMode = 0;
    InitialSettingState = InitialSettingPhase::kNone;
    ReservedAreaDiskNumber = 0;
    TimeStatusInvalid = false;
    DisplayRemainingTimeAuthenticateWindow = false;
    Flags = SettingsFlags{};
    Plan = AreaPlan{};
    PasswordSettingsParameters = PasswordSettings{};
    StrEncryptionKey.Clear();
}

bool AppDelegate::LoadWindowOnce(std::unique_ptr<platform::Window>& slot,
                                 std::string_view name,
                                 std::initializer_list<WindowAction> actions) {
    // A second load would lose the window's contents and its wiring.
    if (slot) {
        return false;
    }
    slot = platform_.toolkit.LoadWindow(name);
    for (const auto& [control, action] : actions) {
        // The method pointer is captured by copy, since the action list ends with the call.
        slot->OnAction(control, [this, method = action] { (this->*method)(); });
    }
    slot->OnTextChanged([this](std::string_view field) { ControlTextDidChange(field); });
    return true;
}

void AppDelegate::ShowWindow(platform::Window& window) {
    window.Center();
    window.BringToFront();
}

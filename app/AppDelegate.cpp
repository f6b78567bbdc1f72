#include "app/AppDelegate.h"

AppDelegate::AppDelegate(PlatformServices services) : platform_(services) {
    platform_.loop.SetQuitRequestHandler([this] { return ApplicationShouldTerminate(); });
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::ResetApplicationState() {
    Devices = DeviceTable{};
    AlwaysUseSelectTovakWindow = false;
    AreaInfosViewData = AreaInfosView{};
    TextInputMode = 0;
    InitialSettingState = 0;
    ReservedAreaDiskNumber = 0;
    InitialSetting = false;
    SecureAreaAlreadyExist = false;
    SecureAreaExist = false;
    ChangePassword = false;
    AreaSettingsPerformed = false;
    TimeStatusInvalid = false;
    DisplayRemainingTimeAuthenticateWindow = false;
    AutoClearSettingsChanged = false;
    AutoLogOffSettingsChanged = false;
    ChangeRemainingTimeSetting = false;
    AreaSettingsDiskCapacity = {};
    PasswordSettingsParameters = PasswordSettings{};
    StrEncryptionKey.clear();
}

bool AppDelegate::LoadWindowOnce(std::unique_ptr<platform::Window>& slot,
                                 std::string_view name,
                                 std::initializer_list<WindowAction> actions) {
    if (slot) {
        return false;
    }
    slot = platform_.toolkit.LoadWindow(name);
    for (const auto& [control, action] : actions) {
        slot->OnAction(control, [this, action] { (this->*action)(); });
    }
    slot->OnTextChanged([this](std::string_view field) { ControlTextDidChange(field); });
    return true;
}

void AppDelegate::ShowWindow(platform::Window& window) {
    window.Center();
    window.BringToFront();
}

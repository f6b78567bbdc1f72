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

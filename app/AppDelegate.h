#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "device/DeviceRecords.h"
#include "device/UsbDiscovery.h"
#include "platform/Clock.h"
#include "platform/DeviceRegistry.h"
#include "platform/DiskOperations.h"
#include "platform/EventLoop.h"
#include "platform/HostFiles.h"
#include "platform/MountTable.h"
#include "platform/StringTable.h"
#include "platform/Toolkit.h"
#include "platform/UsbBus.h"

// The services of the computer that the application works through.
struct PlatformServices {
    platform::Toolkit& toolkit;
    platform::EventLoop& loop;
    platform::StringTable& strings;
    platform::Clock& clock;
    platform::UsbBus& usb;
    platform::HostFiles& files;
    platform::DeviceRegistry& registry;
    platform::MountTable& mounts;
    platform::DiskOperations& disks;
};

struct PasswordSettings {
    bool Use1stAnd2ndPassword = false;
    std::string strCurrent1stPassword;
    std::string strCurrent2ndPassword;
    std::string strNew1stPassword;
    std::string strNew2ndPassword;
    std::int32_t NumberOfTrials = 0;
};

struct AreaViewRow {
    std::uint8_t type = 0;
    std::uint64_t capacity = 0;
};

struct AreaInfosView {
    std::uint16_t areaCount = 0;
    std::array<AreaViewRow, 4> areaData{};
};

// The application controller: owns every window and all application state for the whole run. Its methods
// are grouped by window and flow, one source file each.
class AppDelegate {
public:
    explicit AppDelegate(PlatformServices services);
    virtual ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Start-up and ending (Startup.cpp).
    void ApplicationDidFinishLaunching();
    void TerminateApplication();
    // Asked before a quit that the owner requested; false refuses it.
    bool ApplicationShouldTerminate() const;
    void TimerHandler();

    // Relaunch from a removable volume (Relaunch.cpp).
    // Returns false when the copy was needed and failed.
    bool CopyApplicationFile(const std::string& source, const std::string& destination);
    void ReleaseLock(const std::string& path);
    bool IsAlreadyBooted(const std::string& path) const;
    void ExecuteTempApp(const std::string& path);

    // Device selection (SelectTovakWindow.cpp).
    void DisplaySelectTovakWindow();
    void SelectTovakUpdateAction();
    void SelectTovakOKAction();
    void SelectTovakCancelAction();

    // Security-state dispatch (SecurityDispatch.cpp). False when it opened no window and the application
    // goes on.
    bool ProcessBySecurityState();
    // The dispatch, with the selection window shown again when the dispatch opened nothing.
    void DispatchCurrentDrive();

    // Windows that the dispatch opens.
    virtual void DisplayMainSettingsWindow(int mode);
    virtual void DisplayAuthenticateWindow(bool firstStage, const std::string& prompt);
    virtual void DisplayUnlockingWindow();

    // Text-change notices of every window, routed by TextInputMode (TextInput.cpp).
    void ControlTextDidChange(std::string_view field);

    // Authentication (AuthenticateWindow.cpp).
    void AuthenticateTextDidChange();
    void AuthenticateSubmitAction();
    void AuthenticateCancelAction();
    // 1 to 32 characters, each with one byte in the password encoding.
    static bool IsAcceptablePassword(const std::string& text);

    // Unlocked and unlocking windows, log-off (UnlockedWindow.cpp, UnlockingWindow.cpp, Logout.cpp).
    void DisplayUnlockedWindow();
    void UnlockedOKAction();
    void UnlockedLogOffAction();
    void UnlockedSetupAction();
    void UnlockingCancelAction();
    void UnlockingLogOffAction();
    void UnlockingSetupAction();
    void Logout();

    // The current drive's disks and volumes (MediaAccess.cpp).
    // Refills g_BsdNameList with the current drive's media: all disks for 0, else that area's disk.
    bool GetBsdNameList(std::uint8_t diskNumber);
    // Reads the area table into AreaInfos and gives the first secure area's disk number; false after a
    // failed read, which has been shown.
    bool GetSecureAreaDiskNumber(std::int32_t& number);
    // Releases the volumes of the list; false after a failure, which has been shown.
    bool ReleaseVolumes(const std::vector<std::string>& bsdNames, bool eject);
    // Waits for the drive to be ready after its volumes were released; false after a failure, shown.
    bool SpinUpDrive();

    // Messages and alerts (Messages.cpp).
    std::string Text(std::string_view key) const;
    void ShowNotice(const std::string& message);
    // The offer: true when the owner took it (the default button).
    bool ShowOffer(const std::string& message);
    // A destructive question, Cancel on the default button: true when the owner chose to proceed.
    bool AskDestructiveQuestion(const std::string& message);
    void ErrorMessageBox(platform::RequestStatus status);
    // The command-failure notice for a status record already read.
    void ShowCommandFailure(const tovak::DeviceStatusRecord& record);

    // Committing the main settings window, and its destructive buttons (SettingsCommit.cpp, SettingsChange.cpp,
    // ClearAll.cpp).
    void MainSettingsOKAction();
    bool TovakInitializeSettings();
    bool TovakChangeSettings();
    void TovakSettingOKAction();
    void MainSettingsClearAllAction();
    void MainSettingsAutoClearEraseAction();

    // The drive's clock (ClockSync.cpp).
    platform::RequestStatus SetCurrentTime();

    // Application state.
    DeviceTable Devices;
    bool AlwaysUseSelectTovakWindow = false;
    tovak::AreaInfosRecord AreaInfos;
    AreaInfosView AreaInfosViewData;
    std::uint64_t TotalSectorCount = 0;
    bool InitialSetting = false;
    bool SecureAreaAlreadyExist = false;
    bool SecureAreaExist = false;
    bool ChangePassword = false;
    bool AreaSettingsPerformed = false;
    bool TimeStatusInvalid = false;
    bool DisplayRemainingTimeAuthenticateWindow = false;
    bool AutoClearSettingsChanged = false;
    bool AutoLogOffSettingsChanged = false;
    bool ChangeRemainingTimeSetting = false;
    std::string StrEncryptionKey;
    PasswordSettings PasswordSettingsParameters;
    std::uint8_t TextInputMode = 0;
    std::uint8_t InitialSettingState = 0;
    std::uint8_t ReservedAreaDiskNumber = 0;
    std::int32_t WaitCount = 0;
    std::array<std::uint64_t, 3> AreaSettingsDiskCapacity{};

    // Windows, loaded when first shown.
    std::unique_ptr<platform::Window> SelectTovakWindow;
    std::unique_ptr<platform::Window> AuthenticateWindow;
    std::unique_ptr<platform::Window> UnlockedWindow;
    std::unique_ptr<platform::Window> UnlockingWindow;
    std::unique_ptr<platform::Window> MainSettingsWindow;

protected:
    PlatformServices platform_;

private:
    void ResetApplicationState();
    bool StartedFromRemovableVolume() const;
    void RelaunchFromLocalCopy();
    void ShowFirstWindow();
    // A button of a window and the controller's action for it.
    struct WindowAction {
        std::string_view control;
        void (AppDelegate::*action)();
    };
    // Loads the window into `slot` on first use, wires its buttons and its text-change notices; true when it
    // was loaded now.
    bool LoadWindowOnce(std::unique_ptr<platform::Window>& slot,
                        std::string_view name,
                        std::initializer_list<WindowAction> actions);
    // Centres the window and brings it to the front.
    static void ShowWindow(platform::Window& window);
    void ShowSelectTovakWindow();
    bool HandleFullLock();
    bool DriveAsksToShowRemainingTime();
    void HandleRefusedPassword();
    void ShowComputerClock();
    void ShowDriveClock();

    // The remaining-time label as the window description gives it, kept to restore it.
    std::string remainingTimeTitle_;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceRecords.h"
#include "device/UsbDiscovery.h"
#include "digest/Secret.h"
#include "platform/BlockHolders.h"
#include "platform/Clock.h"
#include "platform/DeviceRegistry.h"
#include "platform/DiskOperations.h"
#include "platform/EventLoop.h"
#include "platform/HostFiles.h"
#include "platform/MountTable.h"
#include "platform/StringTable.h"
#include "platform/Toolkit.h"
#include "platform/UsbBus.h"
#include "platform/VolumeUsers.h"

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
    platform::BlockHolders& holders;
    const platform::VolumeUsers& users;
};

// ---- Main settings window and its dialogs: the settings' state ----

// What the owner has done to the setup during this run. Each flag is only ever set, never cleared.
struct SettingsFlags {
    bool InitialSetting = false;          // the drive has not been set up: the window runs a first setup
    bool SecureAreaAlreadyExist = false;  // the drive had a secure area when the window was first shown
    bool SecureAreaExist = false;         // the area plan now holds a secure area
    bool ChangePassword = false;          // a password dialog was accepted
    bool AreaSettingsPerformed = false;   // the area settings dialog was accepted
    bool AutoClearSettingsChanged = false;
    bool AutoLogOffSettingsChanged = false;
    bool ChangeRemainingTimeSetting = false;
};

// How DisplayMainSettingsWindow shows the window: filled from the drive when it opens, or refreshed after the
// area settings dialog has rebuilt the area plan.
enum class MainSettingsDisplay : std::uint8_t { kFirstDisplay = 0, kAfterAreaSettings = 1 };

// The work after a first setup's commit, which the timer carries on (InitialSettingState).
enum class InitialSettingPhase : std::uint8_t {
    kNone,                  // no first setup has been committed
    kWaitingForDrive,       // the drive is to come back after the reconnect request
    kWaitingForToolDisk,    // its tool area's disk is to appear
    kToolDiskFound,         // the tool volume is to be rebuilt from the next tick
    kRebuildingToolVolume,  // the tool disk is formatted and the program copied onto it
    kFinished,              // the tool volume is made, or the setup ended without it
};

struct AreaViewRow {
    std::uint8_t type = 0;
    std::uint64_t capacity = 0;  // MB, or all ones for all sectors
};

// The rows of the area table view: one for every entry the area table holds.
struct AreaInfosView {
    std::uint16_t areaCount = 0;
    std::array<AreaViewRow, tovak::AreaInfosRecord::kMaxEntries> areaData{};
};

// The drive's areas and the owner's plan for them.
struct AreaPlan {
    // The controller's copy of the drive's area table, in the drive's byte order; the area settings dialog
    // rewrites its entries.
    tovak::AreaInfosRecord AreaInfos;
    AreaInfosView AreaInfosViewData;
    // Usable sectors; for a first setup without the sectors kept back for the tool area.
    std::uint64_t TotalSectorCount = 0;
    // The capacities in MB that the area settings dialog starts from.
    std::array<std::uint64_t, 3> AreaSettingsDiskCapacity{};
    // The disks that the last accepted plan made secure. The plan's entries are packed, so an entry's
    // position does not tell its disk once a disk before it was left empty.
    std::array<bool, 3> AreaSettingsDiskSecure{};
};

// The passwords chosen in the password dialogs, held until the commit turns them into password blocks.
// Who makes the key of a new secure area: the drive, or the owner, who typed it in hexadecimal digits.
enum class KeyChoice : std::uint8_t { kMadeByDrive, kTyped };

struct PasswordSettings {
    bool Use1stAnd2ndPassword = false;
    tovak::Secret strCurrent1stPassword;
    tovak::Secret strCurrent2ndPassword;
    tovak::Secret strNew1stPassword;
    tovak::Secret strNew2ndPassword;
    std::int32_t NumberOfTrials = 0;
};

// What one password sent for an authentication stage came to. Every failure has been shown.
enum class AuthenticationOutcome {
    kAccepted,
    kWrongPassword,  // the drive did not take the password; another try may follow
    kRefused,        // refused for another reason, or its reason could not be read
    kDriveLost,      // the drive has lost its key: no try can help
    kDriveGone,      // the drive has left the bus
    kUnusable,       // the text cannot be a password of the drive; nothing was sent or shown
};

// What the security-state dispatch opens for a drive.
enum class SecurityDispatchTarget {
    kMainSettings,
    kAuthenticateFirstStage,
    kAuthenticateFinalStage,
    kUnlocking,
    kFullLock,
    kNothing,
};
SecurityDispatchTarget DispatchTargetOf(std::uint8_t securityState);
// The text key of the prompt for the password of an authentication stage.
std::string_view AuthenticationPromptKey(bool firstStage, const tovak::DeviceStatusRecord& status);

// Why a drive is in the full-lock state, as its time status tells.
enum class FullLockCause {
    kKeyLost,
    kClockInvalid,  // setting the clock mends it
    kUnknown,       // the time status could not be read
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
    // Returns false when the application could not be started.
    bool ExecuteTempApp(const std::string& path);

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
    FullLockCause ReadFullLockCause();

    // Windows that the dispatch opens.
    virtual void DisplayMainSettingsWindow(MainSettingsDisplay mode);
    virtual void DisplayAuthenticateWindow(bool firstStage, const std::string& prompt);
    virtual void DisplayUnlockingWindow();

    // Text-change notices of every window, routed by TextInputMode (TextInput.cpp).
    void ControlTextDidChange(std::string_view field);

    // Authentication (AuthenticateWindow.cpp).
    void AuthenticateTextDidChange();
    void AuthenticateSubmitAction();
    void AuthenticateCancelAction();
    // Sends `password` for the first or the final stage and shows what went wrong; the window's submit and
    // the command line both unlock through it.
    AuthenticationOutcome Authenticate(bool firstStage, const tovak::Secret& password);
    // 1 to 32 characters, each with one byte in the password encoding.
    static bool IsAcceptablePassword(std::string_view text);

    // Unlocked and unlocking windows, log-off (UnlockedWindow.cpp, UnlockingWindow.cpp, Logout.cpp).
    void DisplayUnlockedWindow();
    void UnlockedOKAction();
    void UnlockedLogOffAction();
    void UnlockedSetupAction();
    void UnlockingCancelAction();
    void UnlockingLogOffAction();
    void UnlockingSetupAction();
    void Logout();
    // "Lock and Quit": the log-off, whose every failure notice says that the drive is still unlocked, then
    // the end of the run.
    void LogOffAndQuit();

    // The current drive's disks and volumes (MediaAccess.cpp).
    // Refills g_BsdNameList with the current drive's media: all disks for 0, else that area's disk. With
    // `diskSectors`, that gets the first disk's size in sectors, where the device tree tells it.
    bool GetBsdNameList(std::uint8_t diskNumber, std::optional<std::uint64_t>* diskSectors = nullptr);
    // Reads the area table into AreaInfos and gives the first secure area's disk number; false after a
    // failed read, which has been shown.
    bool GetSecureAreaDiskNumber(std::int32_t& number);
    // Releases the volumes of the list, and the encrypted containers and logical volumes built on them; false
    // after a failure (a mount table that cannot be read included), which has been shown. Nothing may be sent
    // to the drive after false.
    bool ReleaseVolumes(const std::vector<std::string>& bsdNames, bool eject);
    // Unmounts every volume of the current drive before its setup is rewritten; false after a failure, shown.
    // When its disks cannot be listed, a drive that has gone is reported as such, any other with
    // `scanFailureKey`.
    bool ReleaseAllDriveVolumes(std::string_view scanFailureKey);
    // Waits for the drive to be ready after its volumes were released; false after a failure, shown.
    bool SpinUpDrive();

    // Messages and alerts (Messages.cpp).
    std::string Text(std::string_view key) const;
    void ShowNotice(const std::string& message);
    // A notice that something failed, shown as critical.
    void ShowFailure(const std::string& message);
    // The offer: true when the owner took it (the default button).
    bool ShowOffer(const std::string& message);
    // A destructive question, Cancel on the default button: true when the owner chose to proceed.
    bool AskDestructiveQuestion(const std::string& message);
    void ErrorMessageBox(platform::RequestStatus status);
    // Waits the second that the drive needs after refusing a request, then reads its status record with the
    // reason; false after a failed read, which has been shown.
    bool ReadSenseOfRefusal(tovak::DeviceStatusRecord& record);
    // The command-failure notice for a status record already read.
    void ShowCommandFailure(const tovak::DeviceStatusRecord& record);

    // Committing the main settings window, and its destructive buttons (SettingsCommit.cpp, SettingsChange.cpp,
    // ClearAll.cpp).
    void MainSettingsOKAction();
    bool TovakInitializeSettings();
    // The first setup with the key choice and the periods (seconds) given, shared by the window's OK and the
    // command line: the area plan of Plan.AreaInfos, the key, the new passwords, the periods. False after a
    // failure, which has been shown.
    bool InitializeSettings(KeyChoice key, std::uint32_t erasePeriod, std::uint16_t idleLockPeriod);
    // After a first setup: has the drive reconnect, and starts the timer's wait for it and its tool disk.
    void ReconnectAfterSetup();
    // The progress window of a first setup, from the reconnect until the tool volume is made.
    void ShowTovakSettingWindow();
    // From the commit's success until the tool partition is done with: the owner may not quit.
    bool InitialSettingUnderWay() const;
    bool TovakChangeSettings();
    // The change with the periods given in seconds, shared by the window's OK and the command line.
    bool ChangeSettings(std::uint32_t erasePeriod, std::uint16_t idleLockPeriod);
    void TovakSettingOKAction();
    void MainSettingsClearAllAction();
    void MainSettingsAutoClearEraseAction();

    // The tool partition that a first setup rebuilds (TovakSettingWindow.cpp): erases the current drive's tool
    // area disk, and copies the application onto its new volume. Each shows its failure; false then.
    bool FormatDrive(const std::string& bsdName);
    bool CopyToolFile(const std::string& bsdName);
    // The periods as the main settings window shows them, in seconds, 0 when off (SettingsChange.cpp).
    std::uint32_t ErasePeriodFromWindow() const;
    std::uint16_t IdleLockPeriodFromWindow() const;
    // Sends the erase period, then the idle-lock period; false after a failure, which has been shown.
    bool SendPeriods(std::uint32_t erasePeriod, std::uint16_t idleLockPeriod);
    // What a commit sends: the drive's own value of a period whose fields are still as it filled them (which
    // the window may not be able to show), else the fields'.
    std::uint32_t ErasePeriodToSend() const;
    std::uint16_t IdleLockPeriodToSend() const;

    // The drive's clock (ClockSync.cpp).
    platform::RequestStatus SetCurrentTime();
    void MainSettingsSetTimeAction();

    // ---- Main settings window and its dialogs ----
    // The window (MainSettingsWindow.cpp); DisplayMainSettingsWindow is declared with the dispatch's windows
    // above.
    int NumberOfRowsInTableView() const;
    // "ColumnIDDisk", "ColumnIDType" or "ColumnIDCapacity".
    std::string TableViewObjectValue(std::string_view columnIdentifier, int row) const;
    void MainSettingsCancelAction();

    // Input rules (SettingsInput.cpp).
    void MainSettingsTextDidChange();
    void UpdateMainSettingsOKButton();
    void UpdateMainSettingsOKButtonAtInitialization();
    void UpdateMainSettingsOKButtonAtChanging();
    // True when every character is a decimal digit, or a hexadecimal digit with `hexadecimal`; the empty
    // text passes.
    static bool NumericCheck(std::string_view text, bool hexadecimal);

    // Area settings dialog (AreaSettingsWindow.cpp).
    void MainSettingsAreaSettingsAction();
    void AreaSettingsTextDidChange();
    void UpdateAreaSettingsWindow();
    // The MB that the owner may plan areas on.
    std::uint64_t UsableCapacityMb() const;
    // The MB left beside the planned capacities; none when they are over the usable capacity.
    std::optional<std::uint64_t> AreaCapacityLeftMb() const;
    // The drive takes the planned capacities: a first disk, all within the usable capacity.
    bool AreaPlanAccepted() const;
    // Plan.AreaInfos from the planned capacities, the disks of `secureDisks` secure.
    void BuildAreaEntries(const std::array<bool, 3>& secureDisks);
    // Reads the area table into the plan: the usable capacity, and whether the drive is blank
    // (Flags.InitialSetting); false after a failed read, which has been shown.
    bool ReadAreaTable();
    // What a pass over the area table found.
    struct AreaScan {
        std::uint64_t freeSectors = 0;
        bool newlySecure = false;  // the plan holds a secure area for the first time
    };
    // The table view's rows, and Flags.SecureAreaExist, from the plan's area table.
    AreaScan RebuildAreaInfosViewData(bool firstDisplay);
    void AreaSettingsDisk1SecureCheckBoxAction();
    void AreaSettingsDisk2SecureCheckBoxAction();
    void AreaSettingsDisk3SecureCheckBoxAction();
    void AreaSettingsOKAction();
    void AreaSettingsCancelAction();

    // Encryption key (EncryptionKeyWindow.cpp).
    void MainSettingsEncryptionKeyAuto();
    void MainSettingsEncryptionKeyManual();
    void MainSettingsEncryptionKeyAction();
    void UpdateEncryptionKeyWindow();
    // Why the drive would not take the typed key (the key of a text), empty when it would.
    static std::string_view EncryptionKeyProblem(std::string_view key);
    void EncryptionKeyOKAction();
    void EncryptionKeyCancelAction();

    // Auto-clear, auto-log-off and the remaining-time box (TimedOptions.cpp).
    void MainSettingsAutoClearEnabledAction();
    void MainSettingsAutoClearDaysAction();
    void MainSettingsAutoClearMinutesAction();
    void MainSettingsAutoLogOffEnabledAction();
    void MainSettingsShowRemainingTimeEnabledAction();
    void UpdateCheckBoxShowRemainingTime();
    // Stores the remaining-time box on the drive; called after a successful commit.
    void UpdateUserDefaultsShowRemainingTime();
    void StoreShowRemainingTime(bool show);

    // Password dialogs (PasswordSettingsWindow.cpp, PasswordChangeWindow.cpp).
    void MainSettingsPasswordSettingsAction();
    void DisplayPasswordSettingsWindow();
    void UpdatePasswordSettingsWindow();
    void PasswordSettingsUse1stAction();
    void PasswordSettingsUse1stAnd2ndAction();
    void PasswordSettingsOKAction();
    void PasswordSettingsCancelAction();
    void DisplayPasswordChangeWindow();
    void UpdatePasswordChangeWindow();
    void PasswordChangeOKAction();
    void PasswordChangeCancelAction();

    // Application state.
    DeviceTable Devices;
    bool AlwaysUseSelectTovakWindow = false;
    bool TimeStatusInvalid = false;
    bool DisplayRemainingTimeAuthenticateWindow = false;
    std::uint8_t TextInputMode = 0;
    // The setup being made or changed in the main settings window.
    SettingsFlags Flags;
    AreaPlan Plan;
    PasswordSettings PasswordSettingsParameters;
    tovak::Secret StrEncryptionKey;  // the hand-typed key, hexadecimal digits
    InitialSettingPhase InitialSettingState = InitialSettingPhase::kNone;
    std::uint8_t ReservedAreaDiskNumber = 0;
    std::int32_t WaitCount = 0;

    // Windows, loaded when first shown.
    std::unique_ptr<platform::Window> SelectTovakWindow;
    std::unique_ptr<platform::Window> AuthenticateWindow;
    std::unique_ptr<platform::Window> UnlockedWindow;
    std::unique_ptr<platform::Window> UnlockingWindow;
    std::unique_ptr<platform::Window> MainSettingsWindow;
    std::unique_ptr<platform::Window> TovakSettingWindow;
    std::unique_ptr<platform::Window> AreaSettingsWindow;
    std::unique_ptr<platform::Window> EncryptionKeyWindow;
    std::unique_ptr<platform::Window> PasswordSettingsWindow;
    std::unique_ptr<platform::Window> PasswordChangeWindow;

protected:
    PlatformServices platform_;

private:
    void ResetApplicationState();
    bool StartedFromRemovableVolume() const;
    bool IsCopyableBundle(const std::string& bundle) const;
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
    // Hot-plug notices: the selection window follows the bus, and a window that waits on a drive that has
    // gone is closed.
    void UsbDevicesChanged();
    bool LeaveWindowOfRemovedDrive();
    // The table index of the drive chosen in the selection window, or none.
    std::optional<std::uint8_t> ChosenTableIndex() const;
    bool HandleFullLock();
    std::optional<bool> DriveAsksToShowRemainingTime();
    AuthenticationOutcome OutcomeOfLostAnswer(platform::RequestStatus status,
                                              bool firstStage,
                                              const tovak::DeviceStatusRecord& record);
    AuthenticationOutcome HandleRefusedPassword(bool firstStage, const tovak::DeviceStatusRecord& record);
    tovak::Secret TypedPassword() const;
    void ShowComputerClock();
    void ShowDriveClock();

    // Main settings window and its dialogs.
    class AreaTableSource;
    void LoadMainSettingsWindow();
    bool ReadAreaTableOnFirstDisplay();
    void DisableSecureAreaOptions();
    void EnableNewSecureAreaOptions();
    bool ShowExistingSetupOptions(const tovak::DeviceStatusRecord& status);
    void RebuildAreaEntries();
    void KeepSecureBoxExclusive(int disk);
    std::unique_ptr<platform::TableSource> areaTableSource_;

    // The change and the destructive buttons (SettingsChange.cpp, ClearAll.cpp).
    bool SendChangedPasswords();
    // Builds and sends one password-setting block of a change, its digests those of `passwords` in order;
    // a failure is shown, a wrong current password with `refusedMessageKey`.
    bool SendPasswordForm(std::uint8_t authFlags,
                          std::uint8_t trials,
                          std::initializer_list<const tovak::Secret*> passwords,
                          std::uint16_t length,
                          std::string_view refusedMessageKey);
    void ShowPasswordFormRefusal(std::string_view wrongPasswordMessageKey);
    bool ResetAfterRefusal();
    bool ReadStatusRecord(tovak::DeviceStatusRecord& record);
    // True for success; otherwise shows the command-failure notice.
    bool RequestSucceeded(platform::RequestStatus status);

    // The first setup (SettingsCommit.cpp) and the work after it (TovakSettingWindow.cpp).
    static constexpr std::int32_t kReconnectWaitTicks = 60;
    bool EncryptionKeyReady(KeyChoice key);
    bool SendAreaPlan(const tovak::AreaInfosRecord& plan);
    bool SendEncryptionInfo(KeyChoice key);
    bool SendFirstPasswords();
    bool SendPasswordBlock(std::uint8_t flags,
                           std::uint8_t trials,
                           std::string_view first,
                           std::optional<std::string_view> second);
    void ShowSettingProgress();
    void AdvanceInitialSetting();
    // The drive was set up but its tool volume could not be made: says why, and that the settings are in force.
    void ShowSetupDoneWithoutToolVolume(const std::string& reason);
    void EndSetupWithoutToolVolume(const std::string& reason);
    void WaitForDriveToReturn();
    void WaitForToolAreaDisk();
    void RebuildToolPartition();

    // The drive's periods, and the fields of the main settings window as they were filled from them.
    struct ShownPeriods {
        std::uint32_t eraseSeconds = 0;
        bool eraseChecked = false;
        int eraseUnitTag = 0;
        std::string eraseText;
        std::uint16_t idleLockSeconds = 0;
        bool idleLockChecked = false;
        std::string idleLockText;
    };
    void NoteShownPeriods(std::uint32_t eraseSeconds, std::uint16_t idleLockSeconds);
    bool EraseFieldsAsShown() const;
    bool IdleLockFieldsAsShown() const;
    std::optional<ShownPeriods> shownPeriods_;

    // The table index of each item of the selection window's list.
    std::vector<std::uint8_t> selectTovakEntries_;
    // Said after every notice while set: what a failure of the flow under way leaves behind.
    std::string noticeAddendum_;
    // Said after every notice once the drive has taken part of a first setup or of a change's passwords: what
    // it holds now. The drive keeps it whatever fails later, so the note stays until the flow succeeds.
    std::string driveStateNote_;
    // The program has asked the application to end: hot-plug notices still on their way change nothing.
    bool ending_ = false;
    bool logOffUnderWay_ = false;
};

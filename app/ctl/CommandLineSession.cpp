// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ctl/CommandLineSession.h"

#include <algorithm>
#include <array>
#include <utility>

#include "BuildConstants.h"
#include "app/TextFormat.h"
#include "app/ctl/DriveReport.h"
#include "device/IORegistry.h"
#include "device/TOVAKctrl.h"
#include "disk/VolumeRelease.h"

namespace ctl {

namespace {

// Carries out one command on a drive and turns the result into an exit status. Run fills the
// controller's device table, ChooseDrive picks the current drive for everything but a listing, and
// the chosen command then works through the controller, app_. Passwords, areas and key are first
// placed in the controller's own settings, and its flows take them from there. Failures are shown
// as notices that gather in toolkit_; where a flow gives no status itself, StatusOfFailures
// derives one from the first notice. The text of a notice therefore matters to the exit status.
constexpr std::uint64_t kSectorBytes = 512;
// How long an unlocked drive's secure area may take to show as a disk on the computer.
constexpr int kSecureDiskWaitSeconds = 10;

// Which of the windows' notices, shown first, tells which exit status. The texts are compared as shown, so
// that a notice with its detail or its note on the flow still counts.
constexpr std::array<std::pair<std::string_view, int>, 14> kFailureStatuses{{
    {"IDS_ERR_AUTHENTICATE_FAILED", kExitWrongPassword},
    {"IDS_ERR_AUTHENTICATE_2ND_FAILED", kExitWrongPassword},
    {"IDS_ERR_CURRENT_1ST_PASSWORD_INVALID", kExitWrongPassword},
    {"IDS_ERR_CURRENT_2ND_PASSWORD_INVALID", kExitWrongPassword},
    {"IDS_ERR_CURRENT_1ST_PASSWORD_INVALID_2ND_SET", kExitWrongPassword},
    {"IDS_CTL_PASSWORD_UNACCEPTABLE", kExitWrongPassword},
    {"IDS_ERR_TOVAK_DRIVE_LOST", kExitLocked},
    {"IDS_CTL_FULL_LOCK_CLOCK", kExitLocked},
    {"IDS_ERR_NOT_FOUND_TOVAK", kExitNoDrive},
    {"IDS_ERR_TOVAK_REMOVED", kExitNoDrive},
    {"IDS_ERR_USB_PERMISSION", kExitNoDrive},
    {"IDS_ERR_UNMOUNT", kExitBusy},
    {"IDS_ERR_DRIVE_TIMEOUT", kExitNoAnswer},
    {"IDS_CTL_NO_DRIVE_SERIAL", kExitNoDrive},
}};

// Joins bus number and port path: bus 1 with path "2.3" gives "1-2.3". A missing handle or an
// unknown location gives "-", so the column is not empty.
std::string BusLocation(const platform::UsbDeviceHandle& device) {
    if (!device) {
        return "-";
    }
    const auto location = device->Location();
    return location.Known() ? std::to_string(location.busNumber) + "-" + location.portPath : "-";
}

// Reads the status and time records of a drive that discovery opened; a record that fails stays missing.
ListedDrive Listing(const DeviceTable& table, std::uint8_t index) {
    // Both records start out missing, and each request below fills only its own. A drive that
    // answers one of them is still listed with what it gave.
    ListedDrive drive{table.UsbSerial[index], BusLocation(table.UsbIntf[index]), std::nullopt, std::nullopt};
    auto* device = table.UsbIntf[index].get();
    tovak::DeviceStatusRecord status;
    if (XDEV07_GetDeviceStatus(device, status.bytes.data(), status.kLength, 0) == platform::kStatusSuccess) {
        drive.status = status;
    }
    tovak::TimeStatusRecord time;
    if (XDEV07_TOVAK_GetTimeStatus(device, time.bytes.data(), time.kLength, 0) == platform::kStatusSuccess) {
        drive.time = time;
    }
    return drive;
}

// A slot can keep its handle and be marked gone, so both are tested. Indexes of present drives may
// therefore have gaps, and callers test each one below DevCnt.
bool IsPresent(const DeviceTable& table, std::uint8_t index) {
    return table.UsbIntf[index] && !table.Gone[index];
}

}  // namespace

// An exact match on the whole name. These are the two commands that end in
// StatusOfDestructiveFlow, so a new one that asks first belongs in both places.
bool IsDestructiveCommand(const std::string& command) {
    return command == "erase-key" || command == "clear";
}

// The loop, toolkit, terminal and options are kept by reference and have to outlive the session.
// refuseInterrupts may be empty; Setup tests it before each call.
CommandLineSession::CommandLineSession(PlatformServices services,
                                       CommandLineEventLoop& loop,
                                       CommandLineToolkit& toolkit,
                                       platform::Terminal& terminal,
                                       const CommandLineOptions& options,
                                       std::function<void(bool refused)> refuseInterrupts)
    : services_(services),
      strings_(services.strings),
      loop_(loop),
      toolkit_(toolkit),
      terminal_(terminal),
      options_(options),
      refuseInterrupts_(std::move(refuseInterrupts)),
      app_(services) {}

int CommandLineSession::Run() {
    // The drives on the bus, found as the windows' start-up finds them.
    SetupMatchingNotification(services_.usb, loop_, build::kVendorId, build::kProductId, app_.Devices);
    // Handled before a drive is chosen, because a listing is valid with no drive or with several,
    // which ChooseDrive refuses.
    if (options_.command == "list") {
        return List();
    }
    int status = kExitDone;
    if (!ChooseDrive(status)) {
        return status;
    }
    // The size has to match the rows: a spare row would hold an empty name and a null method,
    // which an empty command name would then call.
    const std::array<std::pair<std::string_view, int (CommandLineSession::*)()>, 8> commands{{
        {"status", &CommandLineSession::Status},
        {"unlock", &CommandLineSession::Unlock},
        {"lock", &CommandLineSession::Lock},
        {"set-clock", &CommandLineSession::SetClock},
        {"erase-key", &CommandLineSession::EraseKey},
        {"clear", &CommandLineSession::Clear},
        {"change", &CommandLineSession::Change},
        {"setup", &CommandLineSession::Setup},
    }};
    for (const auto& [name, command] : commands) {
        if (name == options_.command) {
            return (this->*command)();
        }
    }
    // Reached only with a drive chosen; without one, an unknown name ends in ChooseDrive's status
    // instead.
    return Fail("unknown command " + options_.command, kExitUsage);
}

int CommandLineSession::List() {
    std::vector<ListedDrive> drives;
    for (std::uint8_t index = 0; index < app_.Devices.DevCnt; ++index) {
        if (IsPresent(app_.Devices, index)) {
            drives.push_back(Listing(app_.Devices, index));
        }
    }
    // The notice goes to the error output, so the list or JSON on the standard output can still be
    // parsed. The status stays kExitDone even then.
    if (app_.Devices.PermissionDeniedCount != 0) {
        terminal_.WriteError("tovakctl: " + OneLine(Text("IDS_ERR_USB_PERMISSION")) + "\n");
    }
    terminal_.WriteOutput(options_.json ? ListJson(drives) : ListText(drives, strings_));
    return kExitDone;
}

// Gathers every present drive that fits and accepts exactly one. With two drives present and no
// serial given, the command stops with kExitUsage rather than taking the first.
bool CommandLineSession::ChooseDrive(int& status) {
    auto& table = app_.Devices;
    std::vector<std::uint8_t> candidates;
    for (std::uint8_t index = 0; index < table.DevCnt; ++index) {
        if (IsPresent(table, index) && (!options_.drive || table.UsbSerial[index] == *options_.drive)) {
            candidates.push_back(index);
        }
    }
    if (candidates.empty()) {
        if (options_.drive) {
            status = Fail(FormatText(Text("IDS_CTL_NO_DRIVE_SERIAL"), {*options_.drive}), kExitNoDrive);
        } else {
            // With no serial given, a drive that was found but could not be opened is told apart
            // from an empty bus, though both end in kExitNoDrive.
            status = Fail(Text(table.PermissionDeniedCount != 0 ? "IDS_ERR_USB_PERMISSION" : "IDS_ERR_NOT_FOUND_TOVAK"),
                          kExitNoDrive);
        }
        return false;
    }
    if (candidates.size() > 1) {
        status = Fail(Text("IDS_CTL_SEVERAL_DRIVES"), kExitUsage);
        return false;
    }
    // As the selection window's OK does.
    table.SelectedTovakIndex = candidates.front();
    // Index and handle are set together: Status takes the serial by the index, while the requests
    // go to the handle.
    table.CurrentUsbIntf = table.UsbIntf[candidates.front()];
    return true;
}

bool CommandLineSession::ReadStatusRecord(tovak::DeviceStatusRecord& record) {
    const auto status =
        XDEV07_GetDeviceStatus(app_.Devices.CurrentUsbIntf.get(), record.bytes.data(), record.kLength, 0);
    // The error becomes a notice here, so a caller that gets false only has to return
    // StatusOfFailures.
    if (status != platform::kStatusSuccess) {
        app_.ErrorMessageBox(status);
        return false;
    }
    return true;
}

int CommandLineSession::Status() {
    auto* drive = app_.Devices.CurrentUsbIntf.get();
    StatusReport report;
    report.drive.serial = app_.Devices.UsbSerial[app_.Devices.SelectedTovakIndex];
    report.drive.busLocation = BusLocation(app_.Devices.CurrentUsbIntf);
    tovak::DeviceStatusRecord status;
    tovak::TimeStatusRecord time;
    // A reference, not a copy: the request below fills the controller's own area table, and the
    // report is then built from it.
    tovak::AreaInfosRecord& table = app_.Plan.AreaInfos;
    std::uint8_t hint = 0;
    // The list is built before the loop body runs, so all four requests are made, in this order,
    // even if the first fails. The loop then reports the first failure in the list and prints no
    // partial report.
    for (const auto request : {XDEV07_GetDeviceStatus(drive, status.bytes.data(), status.kLength, 0),
                               XDEV07_TOVAK_GetTimeStatus(drive, time.bytes.data(), time.kLength, 0),
                               XDEV07_GetAreaInfos(drive, table.bytes.data(), table.kLength),
                               XDEV07_TOVAK_ReadHintData(drive, tovak::kHintFlagsOffset, &hint, 1, 0)}) {
        if (request != platform::kStatusSuccess) {
            app_.ErrorMessageBox(request);
            return StatusOfFailures();
        }
    }
    report.drive.status = status;
    report.drive.time = time;
    report.showRemainingTime = (hint & tovak::kHintShowRemainingTime) != 0;
    for (std::uint16_t i = 0; i < table.EntryCount(); ++i) {
        const auto entry = table.Entry(i);
        AreaReport area;
        // Disks are numbered from 1, so table entry 0 is disk 1. GetBsdNameList below takes this
        // number, not the entry's index.
        area.disk = i + 1;
        area.type = entry.AreaType();
        area.undivided = entry.IsUndivided();
        // An undivided entry takes its size from the drive's total instead of its own count. The
        // 64-bit constant widens the product: 2048 sectors give 1048576 bytes.
        area.bytes = (area.undivided ? table.TotalSectors() : entry.SectorCount()) * kSectorBytes;
        // g_BsdNameList is shared by all callers, so it is read straight after the call for this
        // disk. With no name found, the area is still reported, without a device.
        if (app_.GetBsdNameList(static_cast<std::uint8_t>(area.disk)) && !g_BsdNameList.empty()) {
            area.blockDevice = "/dev/" + g_BsdNameList.front();
        }
        report.areas.push_back(area);
    }
    terminal_.WriteOutput(options_.json ? StatusJson(report, services_.clock)
                                        : StatusText(report, services_.clock, strings_));
    const auto left = TimeLeft(time);
    // Tested after the report is printed, so a script gets both. The limit itself does not count
    // as low: with a limit of 3600, 3600 seconds left give kExitDone and 3599 give kExitTimeLow.
    // An unknown time left gives no warning.
    if (options_.warnBelowSeconds && left && *left < *options_.warnBelowSeconds) {
        return kExitTimeLow;
    }
    return kExitDone;
}

// The dispatch reads the state before each stage, as the windows' dispatch does after a first stage.
int CommandLineSession::Unlock() {
    // An accepted first stage goes round again, and the state read afresh decides what comes next.
    // Every other path returns.
    for (;;) {
        tovak::DeviceStatusRecord status;
        if (!ReadStatusRecord(status)) {
            return StatusOfFailures();
        }
        const auto target = DispatchTargetOf(status.SecurityState());
        switch (target) {
            case SecurityDispatchTarget::kAuthenticateFirstStage:
            case SecurityDispatchTarget::kAuthenticateFinalStage: {
                const bool firstStage = target == SecurityDispatchTarget::kAuthenticateFirstStage;
                // The second password belongs to the final stage alone, and only where the drive
                // has one enabled. Such a drive takes the first password in one pass and the
                // second in the next; with a single password, the final stage uses the first
                // descriptor.
                const bool secondPassword = !firstStage && status.SecondPasswordEnabled();
                int readStatus = kExitDone;
                const auto password =
                    ReadPassword(secondPassword ? options_.secondPasswordDescriptor : options_.passwordDescriptor,
                                 Text(AuthenticationPromptKey(firstStage, status)),
                                 readStatus);
                if (!password) {
                    return readStatus;
                }
                // An unacceptable password is turned away here and is not passed to Authenticate,
                // yet it counts as a wrong one in the exit status.
                if (!AppDelegate::IsAcceptablePassword(password->Text())) {
                    return Fail(Text("IDS_CTL_PASSWORD_UNACCEPTABLE"), kExitWrongPassword);
                }
                // A refusal ends the run instead of asking again, so one run submits at most one
                // refused password.
                if (app_.Authenticate(firstStage, *password) != AuthenticationOutcome::kAccepted) {
                    return StatusOfFailures();
                }
                if (!firstStage) {
                    return PrintSecureAreaDevice();
                }
                break;
            }
            // A drive that is unlocked already gives the same output as one unlocked just now, so
            // a script can repeat the command.
            case SecurityDispatchTarget::kUnlocking:
                return PrintSecureAreaDevice();
            case SecurityDispatchTarget::kFullLock:
                return FullLock();
            case SecurityDispatchTarget::kMainSettings:
                return Fail(Text("IDS_CTL_NOTHING_TO_UNLOCK"), kExitFailed);
            case SecurityDispatchTarget::kNothing:
                return Fail(SecurityStateWords(status, strings_), kExitFailed);
        }
    }
}

// The prompt is used only when no descriptor is given. An empty result means the failure has been
// shown and `status` set; on success `status` is left alone.
std::optional<tovak::Secret> CommandLineSession::ReadPassword(std::optional<int> descriptor,
                                                              const std::string& prompt,
                                                              int& status) {
    auto password = descriptor ? terminal_.ReadSecretLineFrom(*descriptor) : terminal_.ReadSecretLine(prompt);
    if (!password) {
        status = Fail(Text("IDS_CTL_NO_PASSWORD"), kExitUsage);
    }
    return password;
}

int CommandLineSession::FullLock() {
    // Both known causes give kExitLocked and differ only in their text; an unknown one falls
    // through to the general failure.
    switch (app_.ReadFullLockCause()) {
        case FullLockCause::kKeyLost:
            return Fail(Text("IDS_ERR_TOVAK_DRIVE_LOST"), kExitLocked);
        case FullLockCause::kClockInvalid:
            return Fail(Text("IDS_CTL_FULL_LOCK_CLOCK"), kExitLocked);
        case FullLockCause::kUnknown:
            break;
    }
    return Fail(Text("IDS_COMMAND_FAIL"), kExitFailed);
}

// The secure area's partition, which holds its volume (the disk itself when it has none). The computer may
// take a moment to show it after the unlock.
int CommandLineSession::PrintSecureAreaDevice() {
    std::int32_t disk = 0;
    // Success with disk number 0 means there is no secure area: the loop below is then skipped and
    // the missing-disk failure comes at once, without the wait.
    if (!app_.GetSecureAreaDiskNumber(disk)) {
        return StatusOfFailures();
    }
    // Counts from 0 up to and including 10, so the disk is looked for eleven times, with a
    // second's sleep after each miss.
    for (int second = 0; disk != 0 && second <= kSecureDiskWaitSeconds; ++second) {
        if (app_.GetBsdNameList(static_cast<std::uint8_t>(disk)) && !g_BsdNameList.empty()) {
            // The first name is the whole disk and the next its first partition: "sdb" and "sdb1"
            // give "/dev/sdb1", while "sdb" alone gives "/dev/sdb".
            const std::string name = g_BsdNameList.size() > 1 ? g_BsdNameList[1] : g_BsdNameList.front();
            terminal_.WriteOutput("/dev/" + name + "\n");
            // The device is already printed when mounting starts, so a failed mount still leaves
            // that line. A successful one adds the mount point as a second line.
            return options_.mount ? MountSecureVolume(name) : kExitDone;
        }
        services_.clock.SleepSeconds(1);
    }
    return Fail(Text("IDS_CTL_SECURE_DISK_MISSING"), kExitFailed);
}

// A volume that the desktop has mounted already stays where it is; otherwise the disk service mounts it.
int CommandLineSession::MountSecureVolume(const std::string& partition) {
    const std::string device = "/dev/" + partition;
    // An unreadable mount table is no failure: the search is skipped and the disk service is asked
    // directly.
    if (const auto table = services_.mounts.MountedFileSystems()) {
        for (const auto& mounted : *table) {
            if (mounted.mountedFrom == device) {
                terminal_.WriteOutput(mounted.mountPoint + "\n");
                return kExitDone;
            }
        }
    }
    const auto result = services_.disks.Mount(partition);
    if (!result.Succeeded()) {
        // The service's message is preferred, with the error's name standing in when the message
        // is empty.
        const std::string reason = result.errorMessage.empty() ? result.errorName : result.errorMessage;
        return Fail(FormatText(Text("IDS_CTL_MOUNT_FAILED"), {device, reason}), kExitFailed);
    }
    terminal_.WriteOutput(result.mountPoint + "\n");
    return kExitDone;
}

// Locking an unlocked drive is the windows' log-off; a drive that is locked already is where it should be.
int CommandLineSession::Lock() {
    tovak::DeviceStatusRecord status;
    if (!ReadStatusRecord(status)) {
        return StatusOfFailures();
    }
    // Any state but unlocked counts as done, full lock included, so locking twice gives kExitDone
    // both times.
    if (status.SecurityState() != tovak::kStateUnlocked) {
        return kExitDone;
    }
    // This loop's Quit only sets a flag, so a quit request does not end the process and the status
    // can still be taken from the notices.
    app_.LogOffAndQuit();
    return StatusOfFailures();
}

int CommandLineSession::SetClock() {
    // The action returns nothing that is used here; a failure is known only by the notice it
    // leaves.
    app_.MainSettingsSetTimeAction();
    return StatusOfFailures();
}

int CommandLineSession::EraseKey() {
    // The action may also end because the question was declined, which is why the status is not
    // taken from the failures alone.
    app_.MainSettingsAutoClearEraseAction();
    return StatusOfDestructiveFlow();
}

// Clear-all asks whether the drive had a secure area, as the main settings window tells it from the area
// table it read first.
int CommandLineSession::Clear() {
    std::int32_t secureDisk = 0;
    if (!app_.GetSecureAreaDiskNumber(secureDisk)) {
        return StatusOfFailures();
    }
    // Has to be set before the action runs. Disk number 0 stands for no secure area.
    app_.Flags.SecureAreaAlreadyExist = secureDisk != 0;
    app_.MainSettingsClearAllAction();
    return StatusOfDestructiveFlow();
}

// Changing a set-up, unlocked drive: the current passwords, the new ones and the periods, then the window's
// change. A period not given keeps the drive's own value, as a period left as shown in the window does.
int CommandLineSession::Change() {
    tovak::DeviceStatusRecord status;
    tovak::TimeStatusRecord time;
    std::uint8_t hint = 0;
    auto* drive = app_.Devices.CurrentUsbIntf.get();
    // All three are read before anything is asked or changed, since the periods and the hint flag
    // serve below as the values for options not given.
    for (const auto request : {XDEV07_GetDeviceStatus(drive, status.bytes.data(), status.kLength, 0),
                               XDEV07_TOVAK_GetTimeStatus(drive, time.bytes.data(), time.kLength, 0),
                               XDEV07_TOVAK_ReadHintData(drive, tovak::kHintFlagsOffset, &hint, 1, 0)}) {
        if (request != platform::kStatusSuccess) {
            app_.ErrorMessageBox(request);
            return StatusOfFailures();
        }
    }
    if (status.SecurityState() != tovak::kStateUnlocked) {
        return Fail(Text("IDS_ERR_TOVAK_NOT_UNLOCKING"), kExitFailed);
    }
    // Without this option no password is asked for, and only the periods and the remaining-time
    // choice are passed on.
    if (options_.newPasswords) {
        const int read = ReadChangedPasswords(status.SecondPasswordEnabled());
        if (read != kExitDone) {
            return read;
        }
    }
    // Both periods are always passed. If only a new idle-lock period is given, the erase period
    // passed is the one just read from the drive.
    if (!app_.ChangeSettings(options_.erasePeriodSeconds.value_or(time.ErasePeriod()),
                             options_.idleLockPeriodSeconds.value_or(time.IdleLockPeriod()))) {
        return StatusOfFailures();
    }
    // Stored only once the change has been accepted, so a refused change leaves the drive's flag
    // as it was.
    app_.StoreShowRemainingTime(options_.showRemainingTime.value_or((hint & tovak::kHintShowRemainingTime) != 0));
    return kExitDone;
}

// The passwords of the password change dialog: the current ones, then the new ones (typed twice on a terminal).
int CommandLineSession::ReadChangedPasswords(bool twoPasswords) {
    auto& chosen = app_.PasswordSettingsParameters;
    chosen.Use1stAnd2ndPassword = twoPasswords;
    // Checked before the first prompt, so nobody types four passwords only to learn that an option
    // is missing.
    if (twoPasswords && !options_.trials) {
        return Fail(Text("IDS_CTL_TRIALS_NEEDED"), kExitUsage);
    }
    chosen.NumberOfTrials = static_cast<std::int32_t>(options_.trials.value_or(0));
    // The list's order is the order of reading: current passwords first, then new ones. An empty
    // last key marks a current password. The pointers lead into the controller's settings, so
    // ReadPasswords fills those directly.
    std::vector<WantedPassword> wanted{
        {&chosen.strCurrent1stPassword, options_.passwordDescriptor, "IDS_LABEL_CURRENT_1ST_PASSWORD", ""}};
    if (twoPasswords) {
        wanted.push_back(
            {&chosen.strCurrent2ndPassword, options_.secondPasswordDescriptor, "IDS_LABEL_CURRENT_2ND_PASSWORD", ""});
    }
    wanted.push_back({&chosen.strNew1stPassword,
                      options_.newPasswordDescriptor,
                      "IDS_LABEL_CHANGE_NEW_1ST_PASSWORD",
                      "IDS_LABEL_CHANGE_AGAIN_1ST_PASSWORD"});
    if (twoPasswords) {
        wanted.push_back({&chosen.strNew2ndPassword,
                          options_.newSecondPasswordDescriptor,
                          "IDS_LABEL_CHANGE_NEW_2ND_PASSWORD",
                          "IDS_LABEL_CHANGE_AGAIN_2ND_PASSWORD"});
    }
    if (const int status = ReadPasswords(wanted); status != kExitDone) {
        return status;
    }
    // Set only after every password has been read and accepted; an early return does not ask for a
    // password change.
    app_.Flags.ChangePassword = true;
    return kExitDone;
}

// Stops at the first failure. Passwords read before it stay in their destinations, so callers must
// not go on after a status other than kExitDone.
int CommandLineSession::ReadPasswords(const std::vector<WantedPassword>& wanted) {
    for (const auto& [into, descriptor, promptKey, againKey] : wanted) {
        const bool isNew = !againKey.empty();
        int status = kExitDone;
        auto password = ReadPassword(descriptor, WindowLabel(strings_, promptKey) + ":", status);
        if (!password) {
            return status;
        }
        if (!AppDelegate::IsAcceptablePassword(password->Text())) {
            // The same defect has two meanings: an unacceptable current password cannot be the
            // right one, while an unacceptable new one is a mistake in the input.
            return Fail(Text("IDS_CTL_PASSWORD_UNACCEPTABLE"), isNew ? kExitUsage : kExitWrongPassword);
        }
        // A new password typed on the terminal is typed again, as the dialog asks for it twice.
        if (isNew && !descriptor && terminal_.InputIsTerminal()) {
            const auto again = ReadPassword(descriptor, WindowLabel(strings_, againKey) + ":", status);
            if (!again) {
                return status;
            }
            // Compared before the move below, which empties the first entry into its destination.
            if (!(*again == *password)) {
                return Fail(Text("IDS_CTL_PASSWORDS_DIFFER"), kExitUsage);
            }
        }
        *into = std::move(*password);
    }
    return kExitDone;
}

// The first setup as the main settings window commits it, then the reconnect and the tool volume as its
// progress window follows them. Ctrl-C is refused from the first request that sets the drive up until the
// tool volume is made, as the windows refuse a quit.
int CommandLineSession::Setup() {
    // The plan has to be present: it is dereferenced untested, so whoever starts this command must
    // have set it.
    const SetupPlan& plan = *options_.setupPlan;
    if (!app_.ReadAreaTable()) {
        return StatusOfFailures();
    }
    // The flag is consulted after the area table is read. A drive that is set up already is
    // refused, so this command does not overwrite it.
    if (!app_.Flags.InitialSetting) {
        return Fail(Text("IDS_CTL_NOT_BLANK"), kExitFailed);
    }
    // Everything that depends on the user is settled here, while Ctrl-C still works. A bad plan,
    // password or key ends the run before InitializeSettings is called.
    if (const int status = TakeSetupPlan(plan); status != kExitDone) {
        return status;
    }
    if (refuseInterrupts_) {
        refuseInterrupts_(true);
    }
    if (app_.InitializeSettings(plan.key, plan.erasePeriodSeconds, plan.idleLockPeriodSeconds)) {
        app_.StoreShowRemainingTime(plan.showRemainingTime);
        app_.ReconnectAfterSetup();
        app_.ShowTovakSettingWindow();
        FollowReconnect();
    }
    // Outside the branch, so interrupts are accepted again whether or not the setup went through.
    if (refuseInterrupts_) {
        refuseInterrupts_(false);
    }
    return StatusOfFailures();
}

int CommandLineSession::TakeSetupPlan(const SetupPlan& plan) {
    auto& capacities = app_.Plan.AreaSettingsDiskCapacity;
    std::array<bool, 3> secure{};
    // Fills every place, so areas the plan lacks become 0 and not secure: a plan of 1000 and 2000
    // MB gives 1000, 2000, 0. `secure` needs at least as many places as the capacities.
    for (std::size_t disk = 0; disk < capacities.size(); ++disk) {
        capacities[disk] = disk < plan.areas.size() ? plan.areas[disk].megabytes : 0;
        secure[disk] = disk < plan.areas.size() && plan.areas[disk].secure;
    }
    // Judges the capacities just written, so it has to follow the loop. The refusal names the
    // usable capacity, and no entries are built.
    if (!app_.AreaPlanAccepted()) {
        return Fail(FormatText(Text("IDS_CTL_PLAN_TOO_LARGE"), {std::to_string(app_.UsableCapacityMb())}), kExitUsage);
    }
    app_.BuildAreaEntries(secure);
    app_.RebuildAreaInfosViewData(false);
    // Looked at after the entries are built from the plan. Without a secure area, neither
    // passwords nor a typed key are read, even if descriptors for them were given.
    if (!app_.Flags.SecureAreaExist) {
        return kExitDone;
    }
    auto& chosen = app_.PasswordSettingsParameters;
    chosen.Use1stAnd2ndPassword = plan.twoPasswords;
    chosen.NumberOfTrials = plan.trials;
    std::vector<WantedPassword> wanted{{&chosen.strNew1stPassword,
                                        options_.newPasswordDescriptor,
                                        "IDS_LABEL_NEW_1ST_PASSWORD",
                                        "IDS_LABEL_AGAIN_1ST_PASSWORD"}};
    if (plan.twoPasswords) {
        wanted.push_back({&chosen.strNew2ndPassword,
                          options_.newSecondPasswordDescriptor,
                          "IDS_LABEL_NEW_2ND_PASSWORD",
                          "IDS_LABEL_AGAIN_2ND_PASSWORD"});
    }
    if (const int status = ReadPasswords(wanted); status != kExitDone) {
        return status;
    }
    app_.Flags.ChangePassword = true;
    // The key comes last, after the passwords; any other key choice needs no input here.
    return plan.key == KeyChoice::kTyped ? ReadTypedKey() : kExitDone;
}

int CommandLineSession::ReadTypedKey() {
    // A typed key is taken only from a descriptor, with no prompt in its absence. No descriptor, a
    // failed read and an empty line all end in the same notice.
    auto key = options_.keyDescriptor ? terminal_.ReadSecretLineFrom(*options_.keyDescriptor) : std::nullopt;
    if (!key || key->Empty()) {
        return Fail(Text("IDS_ERR_ENCRYPTION_MANUAL_KEY_NOT_SETUP"), kExitUsage);
    }
    // The answer is the key of a text that names the problem, and empty when the key will do.
    if (const auto problem = AppDelegate::EncryptionKeyProblem(key->Text()); !problem.empty()) {
        return Fail(Text(problem), kExitUsage);
    }
    app_.StrEncryptionKey = std::move(*key);
    return kExitDone;
}

// StartRepeatingTimer does nothing in this loop, so the controller's timer work is driven by hand
// here. A quit request ends the wait even if the setup is still under way.
void CommandLineSession::FollowReconnect() {
    while (app_.InitialSettingUnderWay() && !loop_.QuitRequested()) {
        services_.clock.SleepSeconds(1);
        // The drive's return is a hot-plug notice, which comes as an event.
        loop_.ServePending();
        // Comes after the events are served, so a drive that has returned is seen in this tick and
        // not a second later. Work that the tick posts runs right after it.
        app_.TimerHandler();
        loop_.RunPosted();
    }
}

int CommandLineSession::StatusOfDestructiveFlow() const {
    // Tested first, because a declined question with no failure shown would otherwise come out as
    // kExitDone. The message is written directly and is not shown through ShowFailure.
    if (toolkit_.Declined()) {
        terminal_.WriteError("tovakctl: " + Text("IDS_CTL_CANCELLED") + "\n");
        return kExitFailed;
    }
    return StatusOfFailures();
}

// The caller picks the status, so it does not depend on kFailureStatuses. Returning it lets a
// command show and return in one statement.
int CommandLineSession::Fail(const std::string& message, int status) {
    app_.ShowFailure(message);
    return status;
}

int CommandLineSession::StatusOfFailures() const {
    if (toolkit_.Failures().empty()) {
        return kExitDone;
    }
    // Only the first notice counts; a later one does not change the status.
    const std::string& first = toolkit_.Failures().front();
    for (const auto& [key, status] : kFailureStatuses) {
        std::string text = Text(key);
        // A text with a placeholder is compared up to it.
        text = text.substr(0, text.find("%1"));
        // A match on the beginning only: "Drive %1 is missing" is compared as "Drive ". A text
        // that is empty, or starts with its placeholder, would match every notice and is passed
        // over. If two texts fit, the earlier row wins.
        if (!text.empty() && first.compare(0, text.size(), text) == 0) {
            return status;
        }
    }
    // A notice without a row in the table is still a failure, so a new text needs a row only if it
    // calls for a more exact status.
    return kExitFailed;
}

}  // namespace ctl

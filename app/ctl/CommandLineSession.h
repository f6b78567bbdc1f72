// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/ctl/CommandLineEventLoop.h"
#include "app/ctl/CommandLineToolkit.h"
#include "app/ctl/SetupPlan.h"
#include "platform/Terminal.h"

namespace ctl {

// Exit statuses of tovakctl; scripts rely on them.
enum ExitStatus : int {
    kExitDone = 0,
    kExitFailed = 1,         // the drive refused, or the flow failed
    kExitUsage = 2,          // the command line is wrong
    kExitWrongPassword = 3,  // a password was refused
    kExitLocked = 4,         // the drive is in full lock, or has lost its key
    kExitNoDrive = 5,        // no such drive, or it left
    kExitBusy = 6,           // a volume could not be released
    kExitNoAnswer = 7,       // the drive did not answer in time
    kExitTimeLow = 10,       // status --warn-below: less time remains before the key is erased
};

struct CommandLineOptions {
    std::string command;
    std::vector<std::string> arguments;
    std::optional<std::string> drive;  // --drive SERIAL
    bool json = false;
    bool yes = false;
    bool mount = false;  // unlock: mount the secure volume too
    std::optional<int> passwordDescriptor;
    std::optional<int> secondPasswordDescriptor;
    std::optional<std::uint32_t> warnBelowSeconds;
    // change
    bool newPasswords = false;
    std::optional<int> newPasswordDescriptor;
    std::optional<int> newSecondPasswordDescriptor;
    std::optional<std::uint32_t> trials;
    std::optional<std::uint32_t> erasePeriodSeconds;
    std::optional<std::uint16_t> idleLockPeriodSeconds;
    std::optional<bool> showRemainingTime;
    // setup
    std::optional<SetupPlan> setupPlan;
    std::optional<int> keyDescriptor;  // --key-fd: the typed key in hexadecimal digits
};

// The commands that erase what the drive holds: they ask first.
bool IsDestructiveCommand(const std::string& command);

// One run of tovakctl: finds the drives as the windows' start-up does, then runs the command through the
// controller's flows, whose notices the command-line toolkit prints.
class CommandLineSession {
public:
    CommandLineSession(PlatformServices services,
                       CommandLineEventLoop& loop,
                       CommandLineToolkit& toolkit,
                       platform::Terminal& terminal,
                       const CommandLineOptions& options,
                       std::function<void(bool refused)> refuseInterrupts = {});

    int Run();

private:
    int List();
    int Status();
    int Unlock();
    int Lock();
    int SetClock();
    int EraseKey();
    int Clear();
    int Change();
    int Setup();
    // Reads the passwords of a change into the controller's password settings; the exit status of a failure.
    int ReadChangedPasswords(bool twoPasswords);
    // A password to read: where it goes, its descriptor, its prompt, and for a new password the prompt of its
    // confirmation (empty for a current one).
    struct WantedPassword {
        tovak::Secret* into;
        std::optional<int> descriptor;
        std::string_view promptKey;
        std::string_view againKey;
    };
    int ReadPasswords(const std::vector<WantedPassword>& wanted);
    // The plan's areas, passwords and key in the controller's settings; the exit status of a failure.
    int TakeSetupPlan(const SetupPlan& plan);
    int ReadTypedKey();
    // Runs the timer's work after the reconnect, a tick a second, until the tool volume is made or the run
    // ends.
    void FollowReconnect();

    // Makes the drive of --drive, or the only one, the current drive; false after saying why, with the exit
    // status in `status`.
    bool ChooseDrive(int& status);
    bool ReadStatusRecord(tovak::DeviceStatusRecord& record);
    std::optional<tovak::Secret> ReadPassword(std::optional<int> descriptor, const std::string& prompt, int& status);
    int PrintSecureAreaDevice();
    int MountSecureVolume(const std::string& partition);
    int FullLock();
    // Shows a failure of the command line's own, as the windows' notices are shown.
    int Fail(const std::string& message, int status);
    // The exit status that the first failure shown calls for; 0 when none was shown.
    int StatusOfFailures() const;
    int StatusOfDestructiveFlow() const;
    std::string Text(std::string_view key) const { return strings_.Text(key); }

    PlatformServices services_;
    platform::StringTable& strings_;
    CommandLineEventLoop& loop_;
    CommandLineToolkit& toolkit_;
    platform::Terminal& terminal_;
    const CommandLineOptions& options_;
    std::function<void(bool)> refuseInterrupts_;
    AppDelegate app_;
};

}  // namespace ctl

// SPDX-License-Identifier: GPL-3.0-or-later
// The code of the tovak-sim command, kept apart from its main() so that the tests run it in-process.
#include "sim/SimTool.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>

#include "BuildConstants.h"
#include "device/DeviceRecords.h"
#include "device/TOVAKctrl.h"
#include "digest/PasswordBlock.h"
#include "platform/Calendar.h"
#include "sim/Hex.h"
#include "sim/SimDrive.h"
#include "sim/SimStore.h"

namespace sim {
namespace {

// Turns a command line into work on a folder of simulated drives. RunSimTool settles help, version
// and missing arguments, then builds a Tool that holds the store, the streams and the clock for
// one command, which Run picks. Create passes from the preset table through option and password
// checks to a new state in the store; the commands that name a drive go through Load first.
// Results go to `out` and complaints to `err`, and the exit code tells misuse (kToolUsage) from an
// operation that failed (kToolFailure).
constexpr char kUsage[] =
    "usage: tovak-sim DIR COMMAND [ARGUMENTS]\n"
    "       tovak-sim --help | --version\n"
    "  create PRESET [--serial S] [--password P] [--second-password P] [--trials N]\n"
    "                   add a drive, plugged in; PRESET is one of blank, one-password, two-passwords,\n"
    "                   unlocked, key-lost, clock-invalid, partly-set-up\n"
    "  plug SERIAL      put the drive on the bus\n"
    "  unplug SERIAL    take the drive off the bus\n"
    "  list             every drive of DIR, one a line\n"
    "  show SERIAL      the drive's state\n"
    "  log SERIAL       the drive's requests, one a line\n";

// Used when a second password comes without --trials.
constexpr int kDefaultTrials = 5;
// The message in ReadPasswords spells this limit out, so the two must change together.
constexpr int kMaxTrials = 99;

// Whether a preset takes --second-password. kForbidden rules out --trials too, since the trials
// belong to the second password. ReadPasswords looks at this only for presets that need a first
// password.
enum class SecondPassword { kForbidden, kRequired, kOptional };

// One row of the preset table: what the command line must supply, and the function that builds the
// drive from it. ReadPasswords enforces the first part, so `make` can rely on it.
struct Preset {
    const char* name;
    bool needsPassword;
    SecondPassword second;
    // All makers are called alike with serial, passwords and current time; the lambdas in the
    // table adapt those that need less.
    std::function<DriveState(std::string, const PasswordSetup&, platform::UnixSeconds)> make;
};

const std::vector<Preset>& Presets() {
    // Built on the first call and kept until the program ends, so the pointers FindPreset returns
    // stay valid.
    static const std::vector<Preset> presets = {
        {"blank",
         false,
         SecondPassword::kForbidden,
         [](std::string serial, const PasswordSetup&, platform::UnixSeconds) {
             return MakeBlankDrive(std::move(serial));
         }},
        {"one-password",
         true,
         SecondPassword::kForbidden,
         [](std::string serial, const PasswordSetup& passwords, platform::UnixSeconds now) {
             return MakeOnePasswordDrive(std::move(serial), passwords.first, now);
         }},
        {"two-passwords",
         true,
         SecondPassword::kRequired,
         [](std::string serial, const PasswordSetup& passwords, platform::UnixSeconds now) {
             // The second password can be dereferenced unchecked because kRequired makes
             // ReadPasswords refuse the command without it.
             return MakeTwoPasswordDrive(std::move(serial), passwords.first, *passwords.second, passwords.trials, now);
         }},
        {"unlocked", true, SecondPassword::kOptional, MakeUnlockedDrive},
        {"key-lost", true, SecondPassword::kOptional, MakeKeyLostDrive},
        {"clock-invalid", true, SecondPassword::kOptional, MakeClockInvalidDrive},
        {"partly-set-up",
         false,
         SecondPassword::kForbidden,
         [](std::string serial, const PasswordSetup&, platform::UnixSeconds now) {
             return MakePartlySetUpDrive(std::move(serial), now);
         }},
    };
    return presets;
}

const Preset* FindPreset(const std::string& name) {
    for (const auto& preset : Presets()) {
        if (name == preset.name) {
            return &preset;
        }
    }
    return nullptr;
}

// The option values as typed, not yet checked. An absent option differs from an empty value:
// `--password ""` counts as given and is refused later by ToBlock.
struct CreateOptions {
    std::optional<std::string> serial;
    std::optional<std::string> password;
    std::optional<std::string> secondPassword;
    std::optional<std::string> trials;
};

std::string StateName(std::uint8_t state) {
    switch (state) {
        case tovak::kStateNotLocked:
            return "0 (no secure area set up)";
        case tovak::kStateLockedFirstStage:
            return "2 (locked, waits for the first password)";
        case tovak::kStateLockedFinalStage:
            return "3 (locked, waits for its last password)";
        case tovak::kStateUnlocked:
            return "4 (unlocked)";
        case tovak::kStateFullLock:
            return "5 (full lock)";
        default:
            // A state without a case is shown as its bare number, so a drive in an unusual state
            // can still be listed.
            return std::to_string(state);
    }
}

std::string UtcText(platform::UnixSeconds moment) {
    const auto f = platform::UtcFieldsFromUnixSeconds(moment);
    char text[40];
    // A four-digit year makes 23 characters and the terminator; snprintf would cut a longer text
    // rather than overrun the buffer.
    std::snprintf(
        text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", f.year, f.month, f.day, f.hour, f.minute, f.second);
    return text;
}

std::string Seconds(std::uint32_t seconds) {
    return seconds == 0 ? "off" : std::to_string(seconds) + " s";
}

// Carries out one command. The streams and the clock are held by reference and must outlive the
// object.
class Tool {
public:
    Tool(const std::filesystem::path& directory, std::ostream& out, std::ostream& err, const platform::Clock& clock)
        : store_(directory), out_(out), err_(err), clock_(clock) {}

    int Run(const std::string& command, const std::vector<std::string>& rest) {
        if (command == "create") {
            return rest.empty() ? Usage("create needs a preset") : Create(rest[0], {rest.begin() + 1, rest.end()});
        }
        if (command == "list") {
            return rest.empty() ? List() : Usage("list takes no arguments");
        }
        using Action = int (Tool::*)(const std::string&);
        // These commands share one signature, so the argument count is checked in one place. The
        // name is matched first: `plug` without a serial is told what it needs, while a misspelt
        // name is reported as unknown.
        const std::pair<const char*, Action> bySerial[] = {
            {"plug", &Tool::Plug}, {"unplug", &Tool::Unplug}, {"show", &Tool::Show}, {"log", &Tool::Log}};
        for (const auto& [name, action] : bySerial) {
            if (command == name) {
                return rest.size() == 1 ? (this->*action)(rest[0]) : Usage(command + " needs one serial number");
            }
        }
        return Usage("unknown command " + command);
    }

private:
    // Returns the exit code so that a caller can print and leave in one statement; Fail works the
    // same way but leaves out the usage text.
    int Usage(const std::string& message) {
        err_ << "tovak-sim: " << message << '\n' << kUsage;
        return kToolUsage;
    }

    int Fail(const std::string& message) {
        err_ << "tovak-sim: " << message << '\n';
        return kToolFailure;
    }

    int Create(const std::string& presetName, const std::vector<std::string>& arguments) {
        const Preset* preset = FindPreset(presetName);
        if (preset == nullptr) {
            return Usage("unknown preset " + presetName);
        }
        CreateOptions options;
        if (const auto problem = ParseOptions(arguments, options)) {
            return Usage(*problem);
        }
        PasswordSetup passwords;
        if (const auto problem = ReadPasswords(*preset, options, passwords)) {
            return Usage(*problem);
        }
        std::string error;
        // Preset, options and passwords are settled before this point, so a mistake in them leaves
        // no folder behind.
        if (!store_.CreateFolder(error)) {
            return Fail(error);
        }
        // value_or evaluates its argument in any case, so the folder is scanned even when --serial
        // is given.
        const std::string serial = options.serial.value_or(store_.FreshSerial());
        if (!IsValidSerial(serial)) {
            return Usage("a serial number is 1 to 63 letters, digits, '-' or '_'");
        }
        // Create only adds drives; an existing serial ends the command before a state is built or
        // written.
        if (store_.Contains(serial)) {
            return Fail("a drive " + serial + " exists already");
        }
        const DriveState state = preset->make(serial, passwords, clock_.Now());
        // The marker follows only after a successful save, so a drive that could not be written is
        // not shown as plugged in.
        if (!store_.Save(state, error) || !store_.SetPlugged(serial, true, error)) {
            return Fail(error);
        }
        // The serial is the whole output, which is how the caller learns a number that FreshSerial
        // chose.
        out_ << serial << '\n';
        return kToolSuccess;
    }

    // Returns the text of the problem, or nothing when all is well. Each known option is paired
    // with a pointer to the field it fills, so a new option needs a field and a row here.
    static std::optional<std::string> ParseOptions(const std::vector<std::string>& arguments, CreateOptions& options) {
        const std::pair<const char*, std::optional<std::string> CreateOptions::*> known[] = {
            {"--serial", &CreateOptions::serial},
            {"--password", &CreateOptions::password},
            {"--second-password", &CreateOptions::secondPassword},
            {"--trials", &CreateOptions::trials},
        };
        // Names sit at even positions and values at odd ones. A value is taken unseen: `--password
        // --trials` sets the password to "--trials". When an option is repeated, the last value
        // wins.
        for (std::size_t i = 0; i < arguments.size(); i += 2) {
            const auto found = std::find_if(
                std::begin(known), std::end(known), [&](const auto& option) { return arguments[i] == option.first; });
            if (found == std::end(known)) {
                return "unknown option " + arguments[i];
            }
            if (i + 1 == arguments.size()) {
                return arguments[i] + " needs a value";
            }
            options.*(found->second) = arguments[i + 1];
        }
        return std::nullopt;
    }

    static std::optional<std::string> ReadPasswords(const Preset& preset,
                                                    const CreateOptions& options,
                                                    PasswordSetup& passwords) {
        // Passwords given to a preset that has none are refused, not ignored, so the user is not
        // left thinking they took effect.
        if (!preset.needsPassword) {
            if (options.password || options.secondPassword || options.trials) {
                return std::string(preset.name) + " takes no passwords";
            }
            return std::nullopt;
        }
        if (!options.password) {
            return std::string(preset.name) + " needs --password";
        }
        if (preset.second == SecondPassword::kRequired && !options.secondPassword) {
            return std::string(preset.name) + " needs --second-password";
        }
        if (preset.second == SecondPassword::kForbidden && (options.secondPassword || options.trials)) {
            return std::string(preset.name) + " takes no second password";
        }
        // Only a kOptional preset can get here with trials alone; the checks above have dealt with
        // the other two kinds.
        if (options.trials && !options.secondPassword) {
            return "--trials goes with --second-password";
        }
        if (!ToBlock(*options.password, passwords.first)) {
            return "--password must be 1 to 32 characters of the password encoding";
        }
        if (options.secondPassword) {
            // The optional needs a block inside before ToBlock can write into it. It stays empty
            // when the option is absent, which tells the makers that there is one password.
            passwords.second.emplace();
            if (!ToBlock(*options.secondPassword, *passwords.second)) {
                return "--second-password must be 1 to 32 characters of the password encoding";
            }
            int trials = kDefaultTrials;
            if (options.trials && !ParseTrials(*options.trials, trials)) {
                return "--trials must be a number from 1 to 99";
            }
            // The number lies between 1 and 99 here, so the narrowing loses nothing.
            passwords.trials = static_cast<std::uint8_t>(trials);
        }
        return std::nullopt;
    }

    // Fills `block` from the typed text. An empty password is turned away before SetPasswordData
    // is called; for the rest its result decides.
    static bool ToBlock(const std::string& password, PasswordBlock& block) {
        return !password.empty() && SetPasswordData(password, block.data());
    }

    static bool ParseTrials(const std::string& text, int& trials) {
        const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), trials);
        // The whole text must be the number: "5x" stops at the x and is refused, as are "", "0"
        // and "100".
        return failure == std::errc{} && end == text.data() + text.size() && trials >= 1 && trials <= kMaxTrials;
    }

    // A folder that does not exist yet is made, empty: a world without drives, as tovak --simulate finds it.
    bool FolderReady() {
        std::string error;
        if (!store_.CreateFolder(error)) {
            Fail(error);
            return false;
        }
        return true;
    }

    // Prints its own error, so callers only return kToolFailure. Contains is asked before loading
    // so that a drive that does not exist gets a plainer message than one whose file cannot be
    // read.
    bool Load(const std::string& serial, DriveState& state) {
        std::string error;
        if (!FolderReady()) {
            return false;
        }
        if (!store_.Contains(serial)) {
            Fail("no drive " + serial + " in " + store_.Directory().string());
            return false;
        }
        if (!store_.Load(serial, state, error)) {
            Fail(error);
            return false;
        }
        return true;
    }

    int Plug(const std::string& serial) { return SetPlugged(serial, true); }
    int Unplug(const std::string& serial) { return SetPlugged(serial, false); }

    int SetPlugged(const std::string& serial, bool plugged) {
        // The state is loaded only to make sure that the drive exists and can be read; the marker
        // is all that changes.
        DriveState state;
        if (!Load(serial, state)) {
            return kToolFailure;
        }
        std::string error;
        return store_.SetPlugged(serial, plugged, error) ? kToolSuccess : Fail(error);
    }

    int List() {
        if (!FolderReady()) {
            return kToolFailure;
        }
        int result = kToolSuccess;
        for (const auto& serial : store_.Serials()) {
            DriveState state;
            std::string error;
            if (!store_.Load(serial, state, error)) {
                // An unreadable drive does not end the list: its error is printed, the others
                // follow, and the exit code remains a failure.
                result = Fail(error);
                continue;
            }
            out_ << serial << (store_.IsPlugged(serial) ? "  plugged    " : "  unplugged  ") << "state "
                 << StateName(state.securityState) << '\n';
        }
        return result;
    }

    // The state as the drive would report it now: the periods are brought up to the clock, nothing is saved.
    int Show(const std::string& serial) {
        DriveState stored;
        if (!Load(serial, stored)) {
            return kToolFailure;
        }
        // The drive works on its own copy, so bringing it up to the clock leaves `stored` and the
        // file as they were. `state` below refers into this object.
        SimDrive drive(stored, clock_);
        drive.ApplyTimeEvents();
        const DriveState& state = drive.State();
        tovak::TimeStatusRecord time;
        // The time record is fetched with a control request to the simulated drive itself, so
        // ShowTime prints the elapsed seconds and flags as the drive reports them.
        XDEV07_TOVAK_GetTimeStatus(&drive, time.bytes.data(), time.kLength, 0);

        char ids[16];
        std::snprintf(ids, sizeof ids, "%04X:%04X", unsigned{state.vendorId}, unsigned{state.productId});
        out_ << "serial           " << state.serial << '\n';
        out_ << "USB IDs          " << ids << '\n';
        out_ << "on the bus       " << (store_.IsPlugged(serial) ? "plugged" : "unplugged") << '\n';
        // Shifting by 11 divides by 2048, the number of 512-byte sectors in a megabyte: 2097152
        // sectors give 1024 MB. A remainder is dropped.
        out_ << "total sectors    " << state.totalSectors << " (" << (state.totalSectors >> 11) << " MB)\n";
        out_ << "security state   " << StateName(state.securityState) << '\n';
        ShowAreas("areas", state.areas);
        // A layout that has been written but is not in force until the drive loses power.
        if (state.pendingAreas) {
            ShowAreas("after reconnect", *state.pendingAreas);
        }
        ShowSecurity(state);
        ShowTime(state, time);
        const auto hint = state.hint[tovak::kHintFlagsOffset];
        out_ << "hint byte 4095   " << ToHex(&hint, 1)
             << ((hint & tovak::kHintShowRemainingTime) != 0 ? " (show the remaining time)" : "") << '\n';
        out_ << "media            "
             << (state.mediaNotReadyReads == 0
                     ? std::string("ready")
                     : "spinning up for " + std::to_string(state.mediaNotReadyReads) + " more status reads")
             << '\n';
        return kToolSuccess;
    }

    void ShowAreas(const char* title, const std::vector<AreaEntryBytes>& areas) {
        std::string label = title;
        // 17 is the width of the label column in the rest of the output. A longer title would be
        // cut.
        label.resize(17, ' ');
        for (std::size_t i = 0; i < areas.size(); ++i) {
            // The view works on a pointer into this copy, so both live for the same turn of the
            // loop.
            auto bytes = areas[i];
            const tovak::AreaEntryView entry(bytes.data());
            out_ << (i == 0 ? label : std::string(17, ' ')) << i + 1 << ": ";
            // An undivided entry is finished here, without its type, size or start.
            if (entry.IsUndivided()) {
                out_ << "undivided (factory)\n";
                continue;
            }
            out_ << (entry.AreaType() == tovak::AreaEntryView::kTypeSecure ? "secure" : "normal") << ", "
                 << (entry.SectorCount() >> 11) << " MB from sector " << entry.StartSector() << ", flags "
                 << ToHex(&bytes[1], 1) << '\n';
        }
    }

    void ShowSecurity(const DriveState& state) {
        if (!state.encryption) {
            out_ << "encryption       none\n";
        } else {
            const auto& key = state.encryption->keyBytes;
            // Key bytes are printed only for a typed key; for one the drive made, the line says
            // just that. Erasure is noted for both kinds.
            out_ << "encryption       " << (state.encryption->autoKey ? "key made by the drive" : "typed key ")
                 << (state.encryption->autoKey ? "" : ToHex(key)) << (state.encryption->keyErased ? ", erased" : "")
                 << '\n';
        }
        const auto& passwords = state.passwords;
        out_ << "first password   " << (passwords.first ? "digest " + ToHex(*passwords.first) : "none") << '\n';
        // The line is left open because the trial counts may follow; its end comes after the
        // condition.
        out_ << "second password  " << (passwords.second ? "digest " + ToHex(*passwords.second) : "none");
        if (passwords.second) {
            // int{} makes the counts print as digits; a byte-wide value would go out as a
            // character.
            out_ << (passwords.secondEnabled ? ", in use" : ", not in use yet") << ", " << int{passwords.trialsLeft}
                 << " of " << int{passwords.trials} << " trials left";
        }
        out_ << '\n';
    }

    void ShowTime(const DriveState& state, const tovak::TimeStatusRecord& time) {
        out_ << "clock            "
             << (time.ClockInvalid() ? std::string("invalid") : UtcText(clock_.Now() + state.time.offsetSeconds))
             << '\n';
        out_ << "erase period     " << Seconds(time.ErasePeriod());
        // With the period off, the count and the expiry are left out.
        if (time.ErasePeriod() != 0) {
            out_ << ", " << time.EraseElapsed() << " s counted" << (time.EraseExpired() ? ", ran out" : "");
        }
        out_ << '\n';
        out_ << "idle lock        " << Seconds(time.IdleLockPeriod());
        if (time.IdleLockPeriod() != 0) {
            // Printed as stored, without the offset that the clock line adds.
            out_ << ", last use " << UtcText(state.time.lastActivity);
        }
        out_ << '\n';
    }

    int Log(const std::string& serial) {
        DriveState state;
        if (!Load(serial, state)) {
            return kToolFailure;
        }
        std::ifstream log(store_.LogFile(serial));
        // Streaming an empty buffer would set the failbit of `out_` and silence later output. A
        // missing or empty log therefore prints nothing and still counts as success.
        if (log && log.peek() != std::ifstream::traits_type::eof()) {
            out_ << log.rdbuf();
        }
        return kToolSuccess;
    }

    SimStore store_;
    std::ostream& out_;
    std::ostream& err_;
    const platform::Clock& clock_;
};

}  // namespace

int RunSimTool(const std::vector<std::string>& arguments,
               std::ostream& out,
               std::ostream& err,
               const platform::Clock& clock) {
    // Recognised only as the sole argument; with a command after it, "--help" is taken as the
    // folder's name.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << kUsage;
        return kToolSuccess;
    }
    // As tovak --version answers: the program's name and the version of the build.
    if (arguments.size() == 1 && (arguments[0] == "--version" || arguments[0] == "-v")) {
        out << "tovak-sim " << build::kVersion << '\n';
        return kToolSuccess;
    }
    if (arguments.size() < 2) {
        err << kUsage;
        return kToolUsage;
    }
    Tool tool(arguments[0], out, err, clock);
    // At least two arguments are present here, so the range is valid; it is empty for a command
    // such as `list`.
    return tool.Run(arguments[1], {arguments.begin() + 2, arguments.end()});
}

}  // namespace sim

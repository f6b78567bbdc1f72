// SPDX-License-Identifier: GPL-3.0-or-later
// tovakctl: the drive from the command line. Builds the platform services (the drive on USB, or simulated
// drives with --simulate DIR), reads the command and runs it through the controller's flows.

#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>

#include "BuildConstants.h"
#include "app/PasswordRules.h"
#include "app/ctl/CommandLineSession.h"
#include "app/ctl/GuardedBus.h"
#include "platform/linux/LibusbBus.h"
#include "platform/linux/PosixHostFiles.h"
#include "platform/linux/PosixTerminal.h"
#include "platform/linux/ProcMountTable.h"
#include "platform/linux/ProcVolumeUsers.h"
#include "platform/linux/SysfsBlockHolders.h"
#include "platform/linux/SysfsRegistry.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/UDisks2Operations.h"
#include "platform/qt/QtStringTable.h"
#include "sim/SimBus.h"
#include "sim/SimStore.h"
#include "sim/SimulatedHost.h"

namespace {

using ctl::CommandLineOptions;

// 130 is 128 plus 2, the number of SIGINT, which is how shells report a command ended by Ctrl-C.
// The handler exits with it directly, so a caller sees an ordinary exit with this status and not a
// death by signal.
constexpr int kInterruptedStatus = 130;

// ParseOptions compares the command with these names exactly, case included. The same names are
// written out by hand in the help texts of CommandLine, so a new command has to be added in both
// places.
const char* const kCommands[] = {
    "list", "status", "unlock", "lock", "set-clock", "erase-key", "clear", "change", "setup"};

// The option members serve twice: they are registered with the parser, then used as the keys to
// ask it what was given. The parser has to stay the first member, because the initializers of help
// and version already call it and members are built in the order of their declaration.
struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption simulate{"simulate", "Work with the simulated drives kept in DIR.", "DIR"};
    QCommandLineOption drive{
        "drive", "The drive with this serial number (needed when several are plugged in).", "SERIAL"};
    QCommandLineOption json{"json", "list, status: print one JSON document."};
    QCommandLineOption yes{"yes", "erase-key, clear: go on without asking."};
    QCommandLineOption mount{"mount", "unlock: mount the secure volume too and print its mount point."};
    // The command line carries the number of a descriptor, not the password itself, so the
    // password does not show in the argument list of the process. The other -fd options work the
    // same way.
    QCommandLineOption passwordFd{"password-fd", "unlock: read the (first) password from descriptor N.", "N"};
    QCommandLineOption secondPasswordFd{
        "second-password-fd", "unlock: read the second password from descriptor N.", "N"};
    QCommandLineOption warnBelow{
        "warn-below", "status: exit with 10 when less than SECONDS remain before the key is erased.", "SECONDS"};
    QCommandLineOption newPasswords{"new-passwords", "change: change the passwords (asked for as in unlock)."};
    QCommandLineOption newPasswordFd{
        "new-password-fd", "change, setup: read the new (first) password from descriptor N.", "N"};
    QCommandLineOption newSecondPasswordFd{
        "new-second-password-fd", "change, setup: read the new second password from descriptor N.", "N"};
    QCommandLineOption keyFd{"key-fd", "setup: read the typed key, in hexadecimal digits, from descriptor N.", "N"};
    QCommandLineOption trials{"trials", "change: the trials of the second password, 1 to 99.", "N"};
    QCommandLineOption erasePeriod{"erase-period", "change: erase the key after SECONDS (0: never).", "SECONDS"};
    QCommandLineOption idleLockPeriod{"idle-lock-period", "change: lock when idle for SECONDS (0: never).", "SECONDS"};
    QCommandLineOption showRemainingTime{"show-remaining-time", "change: show the time left (yes or no).", "yes|no"};
    // addHelpOption and addVersionOption register the option themselves, which is why these two
    // are absent from the list in the constructor.
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();

    CommandLine() {
        parser.setApplicationDescription(
            "The TOVAK drive from the command line.\n\nCommands:\n"
            "  list       the drives on the bus\n"
            "  status     the state, clocks, areas and periods of the drive\n"
            "  unlock     unlock the drive's secure area and print its block device\n"
            "  lock       release the secure area's volumes and lock the drive\n"
            "  set-clock  set the drive's clock from the computer's\n"
            "  erase-key  erase the drive's key at once (asks first)\n"
            "  clear      clear the drive's setup (asks first)\n"
            "  change     change the passwords and periods of an unlocked drive\n"
            "  setup PLAN set up a blank drive from the JSON plan file PLAN\n\n"
            "Exit status: 0 done, 1 refused or failed, 2 usage, 3 wrong password, 4 full lock or key lost, "
            "5 no such drive, 6 a volume is busy, 7 no answer in time, 10 time below --warn-below.");
        // An option member that is left out of this list stays unknown to the parser, and parse()
        // then fails when someone uses it.
        parser.addOptions({simulate,
                           drive,
                           json,
                           yes,
                           mount,
                           passwordFd,
                           secondPasswordFd,
                           warnBelow,
                           newPasswords,
                           newPasswordFd,
                           newSecondPasswordFd,
                           keyFd,
                           trials,
                           erasePeriod,
                           idleLockPeriod,
                           showRemainingTime});
        // Positional arguments declared here only shape the help text; ParseOptions does the
        // counting and checking.
        parser.addPositionalArgument("COMMAND",
                                     "list, status, unlock, lock, set-clock, erase-key, clear, change or setup.");
        parser.addPositionalArgument("PLAN", "setup: the plan file.", "[PLAN]");
    }
};

// Adds the program's name and the line end, so callers pass the bare message. It makes its own
// terminal object and therefore works before a Console exists, while the options are still being
// read.
void PrintError(const QString& text) {
    platform::PosixTerminal().WriteError(("tovakctl: " + text + "\n").toLocal8Bit().toStdString());
}

// Reads an unsigned decimal number. Empty text, a negative number, other characters or a value
// above 4294967295 give nullopt, so a given 0 stays distinct from a failure.
std::optional<std::uint32_t> Number(const QString& text) {
    bool ok = false;
    const auto value = text.toUInt(&ok);
    return ok ? std::optional<std::uint32_t>(value) : std::nullopt;
}

// The plan file of setup, and the descriptor that a typed key needs.
bool ReadSetupPlan(const QString& path, CommandLineOptions& options) {
    std::ifstream file(path.toStdString(), std::ios::binary);
    if (!file) {
        PrintError(path + ": cannot be read");
        return false;
    }
    // Takes the whole file as bytes. The braces matter: with parentheses this line would declare a
    // function instead of a string.
    const std::string document{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string error;
    options.setupPlan = ctl::ParseSetupPlan(document, error);
    if (!options.setupPlan) {
        PrintError(path + ": " + QString::fromStdString(error));
        return false;
    }
    // Both sides are yes or no, and the plan is refused when they differ. A typed key without
    // --key-fd gives true against false; a key of another kind with --key-fd gives false against
    // true. A plan without a secure area skips the comparison. The descriptor must already be in
    // the options, so this runs after the descriptor options are read.
    if (options.setupPlan->HasSecureArea() &&
        (options.setupPlan->key == KeyChoice::kTyped) != options.keyDescriptor.has_value()) {
        PrintError(options.keyDescriptor ? "--key-fd: the plan's key is made by the drive"
                                         : "--key-fd: the plan's key is typed, and needs a descriptor to read it from");
        return false;
    }
    return true;
}

// Reads the options, or says in one line on standard error what is wrong with them.
std::optional<CommandLineOptions> ParseOptions(CommandLine& commandLine, const QStringList& arguments) {
    auto& parser = commandLine.parser;
    // parse() only reports a failure, where process() would print and exit by itself. That leaves
    // the wording and the exit status to this program.
    if (!parser.parse(arguments)) {
        PrintError(parser.errorText());
        return std::nullopt;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        PrintError("no command (see tovakctl --help)");
        return std::nullopt;
    }
    CommandLineOptions options;
    options.command = positional.front().toStdString();
    if (std::find(std::begin(kCommands), std::end(kCommands), options.command) == std::end(kCommands)) {
        PrintError("unknown command " + positional.front() + " (see tovakctl --help)");
        return std::nullopt;
    }
    // Only setup takes a second word. For "status extra" the size 2 exceeds 1, and index 1 is the
    // first surplus word, "extra". Too few words can only mean setup without its plan, since an
    // empty list has already been turned away above.
    const qsizetype wanted = options.command == "setup" ? 2 : 1;
    if (positional.size() > wanted) {
        PrintError("unexpected argument " + positional[wanted] + " (see tovakctl --help)");
        return std::nullopt;
    }
    if (positional.size() < wanted) {
        PrintError("setup needs a plan file (see tovakctl --help)");
        return std::nullopt;
    }
    if (parser.isSet(commandLine.drive)) {
        options.drive = parser.value(commandLine.drive).toStdString();
    }
    options.json = parser.isSet(commandLine.json);
    options.yes = parser.isSet(commandLine.yes);
    options.mount = parser.isSet(commandLine.mount);
    // Pairs each descriptor option with the field it fills, so that one loop applies the same
    // check to them all. A field whose option was not given stays empty.
    const std::pair<const QCommandLineOption*, std::optional<int>*> descriptors[] = {
        {&commandLine.passwordFd, &options.passwordDescriptor},
        {&commandLine.secondPasswordFd, &options.secondPasswordDescriptor},
        {&commandLine.newPasswordFd, &options.newPasswordDescriptor},
        {&commandLine.newSecondPasswordFd, &options.newSecondPasswordDescriptor},
        {&commandLine.keyFd, &options.keyDescriptor},
    };
    for (const auto& [option, descriptor] : descriptors) {
        if (!parser.isSet(*option)) {
            continue;
        }
        const auto number = Number(parser.value(*option));
        // The descriptor is tested now, so that a wrong number ends as a usage error before any
        // drive is touched.
        if (!number || !platform::PosixTerminal().IsOpenDescriptor(static_cast<int>(*number))) {
            PrintError("--" + option->names().front() + ": " + parser.value(*option) + " is no open descriptor");
            return std::nullopt;
        }
        *descriptor = static_cast<int>(*number);
    }
    // Giving either new-password descriptor implies --new-passwords. This has to follow the loop
    // above, which fills those fields.
    options.newPasswords =
        parser.isSet(commandLine.newPasswords) || options.newPasswordDescriptor || options.newSecondPasswordDescriptor;
    // A number within what `accepted` allows: the password dialogs' trials, a period's field on the drive.
    const auto numberIn = [&](const QCommandLineOption& option, auto accepted, auto& into) {
        // An option that was not given counts as success and leaves its field empty, which keeps
        // "not given" apart from 0.
        if (!parser.isSet(option)) {
            return true;
        }
        const auto number = Number(parser.value(option));
        if (!number || !accepted(*number)) {
            PrintError("--" + option.names().front() + ": " + parser.value(option) + " is out of range");
            return false;
        }
        // The number is cast to the type held by the target optional; decay strips the reference
        // from `into` to reach that type. The cast itself checks nothing, so `accepted` has to
        // refuse whatever the type cannot hold.
        into = static_cast<typename std::decay_t<decltype(into)>::value_type>(*number);
        return true;
    };
    // The full 32-bit range is taken, including 0, which the help gives as "never".
    const auto anyErasePeriod = [](std::uint32_t) { return true; };
    // The limit is 65535 seconds, a little over 18 hours: 65535 passes and 65536 is out of range.
    const auto idleLockPeriodFits = [](std::uint32_t seconds) { return seconds <= UINT16_MAX; };
    // The chain stops at the first number that fails, so only one message is printed.
    if (!numberIn(commandLine.trials, password_rules::TrialsAllowed, options.trials) ||
        !numberIn(commandLine.erasePeriod, anyErasePeriod, options.erasePeriodSeconds) ||
        !numberIn(commandLine.idleLockPeriod, idleLockPeriodFits, options.idleLockPeriodSeconds)) {
        return std::nullopt;
    }
    if (parser.isSet(commandLine.showRemainingTime)) {
        const QString answer = parser.value(commandLine.showRemainingTime);
        // The match is exact: "Yes" or "y" is refused too.
        if (answer != "yes" && answer != "no") {
            PrintError("--show-remaining-time: " + answer + " is neither yes nor no");
            return std::nullopt;
        }
        options.showRemainingTime = answer == "yes";
    }
    if (parser.isSet(commandLine.warnBelow)) {
        options.warnBelowSeconds = Number(parser.value(commandLine.warnBelow));
        if (!options.warnBelowSeconds) {
            PrintError("--warn-below: " + parser.value(commandLine.warnBelow) + " is no number of seconds");
            return std::nullopt;
        }
    }
    // Comes last because the plan is compared with the key descriptor read above. The other
    // options are checked whatever the command is, even where it has no use for them.
    if (options.command == "setup" && !ReadSetupPlan(positional[1], options)) {
        return std::nullopt;
    }
    return options;
}

// While the drive is being set up and reconnected, Ctrl-C is refused, as the windows refuse a quit. The line
// that says so is made before the flag is set, in the owner's language, since a signal handler may only write.
volatile std::sig_atomic_t interruptsRefused = 0;
// A global, since a signal handler receives no pointer to any object. The handler only reads its
// bytes and length, which allocates nothing.
std::string refusedInterruptLine;

// Ctrl-C ends the command between two requests to the drive (each request holds it off while it runs), with
// the terminal's echo back if a password prompt had turned it off.
void EndOnInterrupt(int /*signal*/) {
    // Returning from the handler lets the interrupted work carry on; the command ends only in the
    // path below.
    if (interruptsRefused != 0) {
        [[maybe_unused]] const auto written =
            ::write(STDERR_FILENO, refusedInterruptLine.data(), refusedInterruptLine.size());
        return;
    }
    // The echo has to be put back here, because _exit runs no destructors or exit handlers that
    // could do it later. The newline that follows moves the shell's prompt off the line where the
    // terminal showed ^C.
    platform::PosixTerminal::RestoreEchoAfterSignal();
    const char newline = '\n';
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, &newline, 1);
    ::_exit(kInterruptedStatus);
}

void InstallInterruptHandler() {
    struct sigaction action = {};
    action.sa_handler = EndOnInterrupt;
    // No further signals are held back while the handler runs. SIGINT itself is, by default, so a
    // second Ctrl-C cannot nest inside the first.
    sigemptyset(&action.sa_mask);
    // A request under way when Ctrl-C is refused goes on.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

// The tool volume carries the application's bundle: tovakctl lies in its libexec/tovak folder, beside
// bin/tovak.
platform::PosixHostFiles::Locations ApplicationLocations() {
    // Three steps up lead from the executable to the bundle: from B/libexec/tovak/tovakctl to
    // B/libexec/tovak, then B/libexec, then B. The locations are then built for B/bin/tovak, so
    // they are those of the application and not of this tool.
    const std::filesystem::path self = platform::PosixHostFiles::ForThisProcess().executable;
    const std::filesystem::path bundle = self.parent_path().parent_path().parent_path();
    return platform::PosixHostFiles::ForExecutable((bundle / "bin" / "tovak").string());
}

// The services common to both worlds.
struct Console {
    // The order of these members matters: the toolkit's initializer uses the terminal and the
    // strings, so both must be declared before it.
    platform::PosixTerminal terminal;
    platform::QtStringTable strings;
    platform::SystemClock clock;
    platform::PosixHostFiles files{ApplicationLocations()};
    ctl::CommandLineEventLoop loop;
    // Held by reference, so the options must outlive the Console; main keeps them until it
    // returns.
    const CommandLineOptions& options;
    // The cancel text is looked up while the Console is being built, so the translations must be
    // installed by then. The callback keeps `this`, which ties it to this very object: a copied or
    // moved Console would still ask through the old one.
    ctl::CommandLineToolkit toolkit{
        terminal, strings.Text("IDS_CANCEL_BUTTON"), [this](const std::string& question) { return Confirm(question); }};

    explicit Console(const CommandLineOptions& commandOptions) : options(commandOptions) {}

    // A destructive question: --yes answers it; on a terminal the owner does, No being the default.
    bool Confirm(const std::string& question) {
        if (options.yes) {
            return true;
        }
        // No answer, an empty one or any other word counts as No. The answer is trimmed and
        // compared without regard to case against the whole translated word: if that word is
        // "yes", " YES " agrees and "y" does not.
        const auto answer = terminal.Ask(question + " " + strings.Text("IDS_CTL_CONFIRM_CHOICES"));
        return answer && !answer->empty() &&
               QString::fromStdString(*answer).trimmed().compare(
                   QString::fromStdString(strings.Text("IDS_CTL_CONFIRM_YES")), Qt::CaseInsensitive) == 0;
    }

    // Runs the command on whichever set of services the caller built. They are taken by reference
    // and used until session.Run() returns, so the caller's objects must live that long.
    int Run(platform::UsbBus& usb,
            platform::DeviceRegistry& registry,
            platform::MountTable& mounts,
            platform::DiskOperations& disks,
            platform::BlockHolders& holders,
            std::function<void()> beforeRequest) {
        // The session is handed this wrapper and not the bus itself, so its requests pass through
        // the guard and its hook. The hook may be empty, as it is for real hardware.
        ctl::GuardedBus guarded(usb, std::move(beforeRequest));
        const platform::ProcVolumeUsers users;
        ctl::CommandLineSession session(
            {toolkit, loop, strings, clock, guarded, files, registry, mounts, disks, holders, users},
            loop,
            toolkit,
            terminal,
            options,
            [this](bool refused) {
                // The leading newline puts the message below the ^C that the terminal shows.
                refusedInterruptLine = "\ntovakctl: " + strings.Text("IDS_CTL_SETUP_NOT_INTERRUPTIBLE") + "\n";
                interruptsRefused = refused ? 1 : 0;
            });
        return session.Run();
    }
};

int RunOnHardware(Console& console) {
    platform::LibusbBus usb(console.loop);
    platform::SysfsRegistry registry;
    platform::ProcMountTable mounts;
    // The disk operations get a way to wait that keeps the console's event loop running until
    // `done` returns true.
    platform::UDisks2Operations disks([&console](const std::function<bool()>& done) { console.loop.WaitUntil(done); });
    platform::SysfsBlockHolders holders;
    return console.Run(usb, registry, mounts, disks, holders, {});
}

// The simulated drives of a folder, as tovak --simulate sees them. Before each request the bus looks at the
// folder's plug markers, so that a drive that tovak-sim unplugs leaves in the middle of a command.
int RunSimulated(Console& console, const std::filesystem::path& folder) {
    sim::SimStore store(folder);
    std::string error;
    // A folder that cannot be used is reported as a usage error, before any simulated bus is
    // built.
    if (!store.EnsureExists(error)) {
        PrintError("--simulate: " + QString::fromStdString(error));
        return ctl::kExitUsage;
    }
    sim::SimBus usb(console.loop, console.clock);
    // These problems are printed but do not end the command, which goes on with what the bus has
    // attached.
    for (const auto& problem : usb.AttachStore(store)) {
        PrintError(QString::fromStdString(problem));
    }
    // The host plays two parts: it carries out the disk operations itself, and it supplies the
    // paths from which the ordinary sysfs and mount-table readers then work.
    sim::SimulatedHost host(store, usb);
    platform::SysfsRegistry registry(host.SysfsRoot());
    platform::ProcMountTable mounts(host.MountsFile());
    platform::SysfsBlockHolders holders(host.BlockClassFolder());
    // The hook refers to the local bus, which is still alive because Run returns before this
    // function does.
    return console.Run(usb, registry, mounts, host, holders, [&usb] { usb.Poll(); });
}

}  // namespace

int main(int argc, char** argv) {
    InstallInterruptHandler();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("tovakctl");
    QCoreApplication::setApplicationVersion(build::kVersion);
    CommandLine commandLine;
    const QStringList arguments = QCoreApplication::arguments();
    // The result of this first parse is ignored on purpose of order: --help and --version are
    // answered even when the rest of the line is wrong. ParseOptions parses again and reports the
    // error.
    commandLine.parser.parse(arguments);
    if (commandLine.parser.isSet(commandLine.help)) {
        platform::PosixTerminal().WriteOutput(commandLine.parser.helpText().toLocal8Bit().toStdString());
        return ctl::kExitDone;
    }
    if (commandLine.parser.isSet(commandLine.version)) {
        platform::PosixTerminal().WriteOutput("tovakctl " + std::string(build::kVersion) + "\n");
        return ctl::kExitDone;
    }
    const auto options = ParseOptions(commandLine, arguments);
    if (!options) {
        return ctl::kExitUsage;
    }
    // Must come before the Console, which looks up a translated text as it is built. Messages from
    // ParseOptions are printed earlier and are plain English.
    platform::InstallTranslations(application);
    Console console(*options);
    // Without a terminal to ask on, a destructive command goes on only when told to.
    if (ctl::IsDestructiveCommand(options->command) && !options->yes && !console.terminal.InputIsTerminal()) {
        // For example, "tovakctl clear" with its input redirected from a file ends here unless
        // --yes is given, without a question and before any bus is opened.
        PrintError(QString::fromStdString(console.strings.Text("IDS_CTL_NEEDS_YES")));
        return ctl::kExitUsage;
    }
    if (commandLine.parser.isSet(commandLine.simulate)) {
        return RunSimulated(console, commandLine.parser.value(commandLine.simulate).toStdString());
    }
    return RunOnHardware(console);
}

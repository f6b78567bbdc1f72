// SPDX-License-Identifier: GPL-3.0-or-later
// The program entry: builds the platform services (the drive on USB, or simulated drives with --simulate)
// and hands control to the controller on the Qt event loop.

#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QIcon>
#include <QIconEngine>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "BuildConstants.h"
#include "app/AppDelegate.h"
#include "platform/linux/LibusbBus.h"
#include "platform/linux/PosixHostFiles.h"
#include "platform/linux/ProcMountTable.h"
#include "platform/linux/ProcVolumeUsers.h"
#include "platform/linux/SysfsBlockHolders.h"
#include "platform/linux/SysfsRegistry.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/UDisks2Operations.h"
#include "platform/qt/QtEventLoop.h"
#include "platform/qt/QtStringTable.h"
#include "platform/qt/QtToolkit.h"
#include "platform/qt/SingleInstance.h"
#include "sim/SimBus.h"
#include "sim/SimStore.h"
#include "sim/SimulatedHost.h"

namespace {

// An icon whose image is read only when something first draws it or asks for its sizes: reading it (and
// finding Qt's image readers) took a twentieth of the start-up, and a platform without window decorations
// never asks.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(QString file) : file_(std::move(file)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Loaded().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return Loaded().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Loaded().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Loaded().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DeferredIconEngine(file_); }

private:
    const QIcon& Loaded() {
        if (!loaded_) {
            loaded_ = QIcon(file_);
        }
        return *loaded_;
    }

    QString file_;
    std::optional<QIcon> loaded_;
};

constexpr int kSimulationPollMilliseconds = 250;
constexpr int kUsageError = 2;
constexpr char kApplicationId[] = "org.tovak.Tovak";

struct Options {
    // Set with --simulate: the folder of the simulated drives.
    std::optional<std::filesystem::path> simulationFolder;
};

// The user's state folder as the XDG base directories define it ($XDG_STATE_HOME, else ~/.local/state); Qt 6.4
// has no standard location for it.
std::filesystem::path DefaultSimulationFolder() {
    std::filesystem::path state = qEnvironmentVariable("XDG_STATE_HOME").toStdString();
    if (!state.is_absolute()) {
        state = std::filesystem::path(QDir::homePath().toStdString()) / ".local" / "state";
    }
    return state / "tovak" / "simulated-drives";
}

// Qt's own options, which QApplication takes from the command line: those that take a value, then those that
// do not. They are read here too, so that the command line is checked whole before anything needs a display.
const char* const kQtOptionsWithValue[] = {"platform",
                                           "platformpluginpath",
                                           "platformtheme",
                                           "plugin",
                                           "qmljsdebugger",
                                           "qwindowgeometry",
                                           "qwindowicon",
                                           "qwindowtitle",
                                           "session",
                                           "display",
                                           "geometry",
                                           "name",
                                           "title",
                                           "icon",
                                           "style",
                                           "stylesheet",
                                           "dialogs"};
const char* const kQtFlags[] = {"reverse", "widgetcount", "testability", "nograb", "dograb", "sync"};

// The options of the program and Qt's, with the program's texts in the owner's language.
struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption simulate{"simulate", qtTrId("IDS_CLI_SIMULATE")};
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption helpAll{"help-all"};
    QCommandLineOption version = parser.addVersionOption();

    CommandLine() {
        // Qt's options are single-dash words (-platform, -style).
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(qtTrId("IDS_CLI_DESCRIPTION"));
        parser.addOption(simulate);
        parser.addPositionalArgument("DIR", qtTrId("IDS_CLI_DIR"), "[DIR]");
        for (const char* name : kQtOptionsWithValue) {
            QCommandLineOption option(name, QString(), "value");
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        for (const char* name : kQtFlags) {
            QCommandLineOption option(name);
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    }

    // --help-all: the help, and the names of Qt's options.
    QString HelpWithQtOptions() const {
        QStringList names;
        for (const char* name : kQtOptionsWithValue) {
            names << QString("-%1 %2").arg(name, QString(name).toUpper());
        }
        for (const char* name : kQtFlags) {
            names << QString("-%1").arg(name);
        }
        return HelpText() + "\n" + Wrapped(qtTrId("IDS_CLI_QT_OPTIONS").arg(names.join(", "))) + "\n";
    }

    // The help, naming the program as the owner calls it, not by the path it was started from.
    QString HelpText() const {
        QString text = parser.helpText();
        const QString started = QCoreApplication::arguments().value(0);
        const qsizetype at = text.indexOf(started);
        return started.isEmpty() || at < 0 || at > text.indexOf('\n') ? text
                                                                      : text.replace(at, started.size(), "tovak");
    }

    // The option as it was written (--bogus or -bogus), for a name that the parser did not know.
    static QString AsWritten(const QString& name, const QStringList& arguments) {
        for (const QString& argument : arguments) {
            const QString bare = argument.section('=', 0, 0);
            if (bare.startsWith('-') && QString(bare).remove(QRegularExpression("^-+")) == name) {
                return bare;
            }
        }
        return name;
    }

private:
    // Words in lines of at most 79 characters, as the parser writes its help.
    static QString Wrapped(const QString& text) {
        constexpr qsizetype kWidth = 79;
        QString wrapped;
        qsizetype lineLength = 0;
        for (const QString& word : text.split(' ')) {
            if (lineLength > 0 && lineLength + 1 + word.size() > kWidth) {
                wrapped += '\n';
                lineLength = 0;
            } else if (lineLength > 0) {
                wrapped += ' ';
                ++lineLength;
            }
            wrapped += word;
            lineLength += word.size();
        }
        return wrapped;
    }
};

void PrintLine(std::FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
}

// The simulation folder must be one this user can keep drives in: made with one blank drive when missing,
// then written to.
std::optional<QString> PrepareSimulationFolder(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return qtTrId("IDS_CLI_FOLDER_NAME_EMPTY");
    }
    std::string error;
    if (!sim::SimStore(folder).EnsureExists(error)) {
        return QString("--simulate: %1").arg(QString::fromStdString(error));
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return qtTrId("IDS_CLI_FOLDER_NOT_WRITABLE").arg(QString::fromStdString(folder.string()));
    }
    return std::nullopt;
}

// What the command line asks for: the options to run with, or the status to end with at once (after --help,
// --version, or a message on standard error about what is wrong with it).
struct CommandLineOutcome {
    std::optional<Options> options;
    int exitStatus = 0;
};

CommandLineOutcome ReadCommandLine(const QStringList& arguments) {
    CommandLine commandLine;
    if (!commandLine.parser.parse(arguments)) {
        const QStringList unknown = commandLine.parser.unknownOptionNames();
        PrintLine(stderr,
                  "tovak: " +
                      (unknown.isEmpty()
                           ? commandLine.parser.errorText()
                           : qtTrId("IDS_CLI_UNKNOWN_OPTION").arg(CommandLine::AsWritten(unknown.front(), arguments))));
        return {std::nullopt, kUsageError};
    }
    if (commandLine.parser.isSet(commandLine.helpAll)) {
        std::fputs(commandLine.HelpWithQtOptions().toLocal8Bit().constData(), stdout);
        return {};
    }
    if (commandLine.parser.isSet(commandLine.help)) {
        std::fputs(commandLine.HelpText().toLocal8Bit().constData(), stdout);
        return {};
    }
    if (commandLine.parser.isSet(commandLine.version)) {
        PrintLine(stdout, QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion());
        return {};
    }
    const QStringList positional = commandLine.parser.positionalArguments();
    if (positional.size() > 1 || (!positional.isEmpty() && !commandLine.parser.isSet(commandLine.simulate))) {
        PrintLine(stderr, "tovak: " + qtTrId("IDS_CLI_UNEXPECTED_ARGUMENT").arg(positional.back()));
        return {std::nullopt, kUsageError};
    }
    Options options;
    if (commandLine.parser.isSet(commandLine.simulate)) {
        options.simulationFolder =
            positional.isEmpty() ? DefaultSimulationFolder() : std::filesystem::path(positional.front().toStdString());
        if (const auto problem = PrepareSimulationFolder(*options.simulationFolder)) {
            PrintLine(stderr, "tovak: " + *problem);
            return {std::nullopt, kUsageError};
        }
    }
    return {options, 0};
}

// Reads the command line with the program's texts in the owner's language, and no display: an application
// object of the core alone carries the translations and ends before the one of the windows starts.
CommandLineOutcome ReadCommandLineWithoutDisplay(int argc, char** argv, const QStringList& arguments) {
    int count = argc;
    QCoreApplication reader(count, argv);
    platform::InstallTranslations(reader);
    return ReadCommandLine(arguments);
}

QStringList RawArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// One running copy per user works on the drives; simulations in different folders are different worlds.
QString InstanceName(const Options& options) {
    if (!options.simulationFolder) {
        return kApplicationId;
    }
    const QByteArray folder = QByteArray::fromStdString(std::filesystem::absolute(*options.simulationFolder).string());
    return QString(kApplicationId) + ".sim-" +
           QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
}

platform::PosixHostFiles::Locations ThisProcessStartedWith(const QStringList& arguments) {
    auto locations = platform::PosixHostFiles::ForThisProcess();
    for (const QString& argument : arguments) {
        locations.launchArguments.push_back(argument.toLocal8Bit().toStdString());
    }
    return locations;
}

// The services common to both modes.
struct Desktop {
    explicit Desktop(const QStringList& arguments) : files(ThisProcessStartedWith(arguments)) {}

    platform::QtEventLoop loop;
    platform::QtStringTable strings;
    platform::QtToolkit toolkit{loop, strings};
    platform::SystemClock clock;
    platform::PosixHostFiles files;
    // The simulated volumes are real folders too: who uses them is read from the real /proc.
    platform::ProcVolumeUsers users;
};

int RunController(Desktop& desktop,
                  platform::UsbBus& usb,
                  platform::DeviceRegistry& registry,
                  platform::MountTable& mounts,
                  platform::DiskOperations& disks,
                  platform::BlockHolders& holders) {
    AppDelegate controller({desktop.toolkit,
                            desktop.loop,
                            desktop.strings,
                            desktop.clock,
                            usb,
                            desktop.files,
                            registry,
                            mounts,
                            disks,
                            holders,
                            desktop.users});
    desktop.loop.RunWhenStarted([&controller] { controller.ApplicationDidFinishLaunching(); });
    return desktop.loop.Run();
}

int RunOnHardware(Desktop& desktop) {
    platform::LibusbBus usb(desktop.loop);
    platform::SysfsRegistry registry;
    platform::ProcMountTable mounts;
    platform::UDisks2Operations disks([&desktop](const std::function<bool()>& done) { desktop.loop.WaitUntil(done); });
    platform::SysfsBlockHolders holders;
    return RunController(desktop, usb, registry, mounts, disks, holders);
}

// Simulated drives in a folder: their state, their disks in a sysfs-like tree, and the volumes in a mounts
// file, served by the simulated host. tovak-sim changes the folder from another terminal; polling it brings
// plugs and unplugs to the application as hot-plug notices.
int RunSimulated(Desktop& desktop, const std::filesystem::path& folder) {
    sim::SimStore store(folder);
    sim::SimBus usb(desktop.loop, desktop.clock);
    for (const auto& problem : usb.AttachStore(store)) {
        std::fprintf(stderr, "tovak: %s\n", problem.c_str());
    }
    sim::SimulatedHost host(store, usb);
    platform::SysfsRegistry registry(host.SysfsRoot());
    platform::ProcMountTable mounts(host.MountsFile());
    platform::SysfsBlockHolders holders(host.BlockClassFolder());
    QTimer poll;
    QObject::connect(
        &poll, &QTimer::timeout, [&usb, &desktop] { desktop.loop.PostDefaultMode([&usb] { usb.Poll(); }); });
    poll.start(kSimulationPollMilliseconds);
    std::fprintf(stderr, "tovak: simulated drives in %s\n", folder.c_str());
    return RunController(desktop, usb, registry, mounts, host, holders);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName("tovak");
    QCoreApplication::setApplicationVersion(build::kVersion);
    const QStringList arguments = RawArguments(argc, argv);
    const CommandLineOutcome commandLine = ReadCommandLineWithoutDisplay(argc, argv, arguments);
    if (!commandLine.options) {
        return commandLine.exitStatus;
    }
    const Options& options = *commandLine.options;
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(kApplicationId);
    // The embedded icon is the one that the icon theme has once the program is installed: looking it up in
    // the theme reads the theme's index files, which took a quarter of the start-up on X.
    QApplication::setWindowIcon(QIcon(new DeferredIconEngine(":/icons/org.tovak.Tovak.png")));
    platform::SingleInstance instance(InstanceName(options),
                                      QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (!instance.IsFirst()) {
        return 0;  // the running copy has come to the front
    }
    platform::InstallTranslations(application);
    // A copy relaunched from the tool volume starts with the arguments that this one was given.
    Desktop desktop(arguments.mid(1));
    return options.simulationFolder ? RunSimulated(desktop, *options.simulationFolder) : RunOnHardware(desktop);
}

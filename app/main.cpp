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

// The options of the program; Qt's own (-platform, -style, ...) are taken by QApplication before.
struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption simulate{"simulate",
                                "Work with the simulated drives kept in DIR (default: "
                                "$XDG_STATE_HOME/tovak/simulated-drives) instead of drives on USB."};
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();

    CommandLine() {
        parser.setApplicationDescription("Unlock, lock and set up hardware-encrypting USB drives with time limits.");
        parser.addOption(simulate);
        parser.addPositionalArgument("DIR", "The folder of the simulated drives, with --simulate.", "[DIR]");
    }
};

void PrintLine(std::FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
}

// --help and --version answer on standard output before anything else, so that they work without a display.
std::optional<int> AnswerHelpOrVersion(const QStringList& arguments) {
    CommandLine commandLine;
    commandLine.parser.parse(arguments);
    if (commandLine.parser.isSet(commandLine.help)) {
        // Without an application object the parser cannot know the program's name.
        const QString help = commandLine.parser.helpText().replace("<executable_name>", "tovak");
        std::fputs(help.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (commandLine.parser.isSet(commandLine.version)) {
        PrintLine(stdout, QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion());
        return 0;
    }
    return std::nullopt;
}

// The simulation folder must be one this user can keep drives in: made with one blank drive when missing,
// then written to.
std::optional<QString> PrepareSimulationFolder(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return QString("--simulate: the folder name is empty");
    }
    std::string error;
    if (!sim::SimStore(folder).EnsureExists(error)) {
        return QString("--simulate: %1").arg(QString::fromStdString(error));
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return QString("--simulate: the folder %1 cannot be written").arg(QString::fromStdString(folder.string()));
    }
    return std::nullopt;
}

// Reads the options, or says in one line on standard error what is wrong with them.
std::optional<Options> ParseOptions(const QStringList& arguments) {
    CommandLine commandLine;
    if (!commandLine.parser.parse(arguments)) {
        PrintLine(stderr, "tovak: " + commandLine.parser.errorText());
        return std::nullopt;
    }
    const QStringList positional = commandLine.parser.positionalArguments();
    if (positional.size() > 1 || (!positional.isEmpty() && !commandLine.parser.isSet(commandLine.simulate))) {
        PrintLine(stderr, "tovak: unexpected argument " + positional.back() + " (see tovak --help)");
        return std::nullopt;
    }
    Options options;
    if (commandLine.parser.isSet(commandLine.simulate)) {
        options.simulationFolder =
            positional.isEmpty() ? DefaultSimulationFolder() : std::filesystem::path(positional.front().toStdString());
        if (const auto problem = PrepareSimulationFolder(*options.simulationFolder)) {
            PrintLine(stderr, "tovak: " + *problem);
            return std::nullopt;
        }
    }
    return options;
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

// The services common to both modes.
struct Desktop {
    platform::QtEventLoop loop;
    platform::QtStringTable strings;
    platform::QtToolkit toolkit{loop, strings};
    platform::SystemClock clock;
    platform::PosixHostFiles files{platform::PosixHostFiles::ForThisProcess()};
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
    if (const auto answered = AnswerHelpOrVersion(RawArguments(argc, argv))) {
        return *answered;
    }
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(kApplicationId);
    // The embedded icon is the one that the icon theme has once the program is installed: looking it up in
    // the theme reads the theme's index files, which took a quarter of the start-up on X.
    QApplication::setWindowIcon(QIcon(new DeferredIconEngine(":/icons/org.tovak.Tovak.png")));
    const auto options = ParseOptions(QApplication::arguments());
    if (!options) {
        return kUsageError;
    }
    platform::SingleInstance instance(InstanceName(*options),
                                      QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (!instance.IsFirst()) {
        return 0;  // the running copy has come to the front
    }
    platform::InstallTranslations(application);
    Desktop desktop;
    return options->simulationFolder ? RunSimulated(desktop, *options->simulationFolder) : RunOnHardware(desktop);
}

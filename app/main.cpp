// The program entry: builds the platform services (the drive on USB, or simulated drives with --simulate)
// and hands control to the controller on the Qt event loop.

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/AppDelegate.h"
#include "platform/linux/LibusbBus.h"
#include "platform/linux/PosixHostFiles.h"
#include "platform/linux/ProcMountTable.h"
#include "platform/linux/SysfsRegistry.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/UDisks2Operations.h"
#include "platform/qt/QtEventLoop.h"
#include "platform/qt/QtStringTable.h"
#include "platform/qt/QtToolkit.h"
#include "sim/SimBus.h"
#include "sim/SimStore.h"
#include "sim/SimulatedHost.h"

namespace {

constexpr int kSimulationPollMilliseconds = 250;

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

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--simulate") {
            const bool folderGiven = i + 1 < argc && argv[i + 1][0] != '-';
            options.simulationFolder = folderGiven ? std::filesystem::path(argv[++i]) : DefaultSimulationFolder();
        } else if (argument == "--help" || argument == "-h") {
            return std::nullopt;
        } else {
            std::fprintf(stderr, "tovak: unknown argument %s\n", argument.c_str());
            return std::nullopt;
        }
    }
    return options;
}

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: tovak [--simulate [DIR]]\n"
                 "  --simulate [DIR]  work with the simulated drives kept in DIR instead of drives on USB\n");
}

// The services common to both modes.
struct Desktop {
    platform::QtEventLoop loop;
    platform::QtStringTable strings;
    platform::QtToolkit toolkit{loop, strings};
    platform::SystemClock clock;
    platform::PosixHostFiles files{platform::PosixHostFiles::ForThisProcess()};
};

int RunController(Desktop& desktop,
                  platform::UsbBus& usb,
                  platform::DeviceRegistry& registry,
                  platform::MountTable& mounts,
                  platform::DiskOperations& disks) {
    AppDelegate controller(
        {desktop.toolkit, desktop.loop, desktop.strings, desktop.clock, usb, desktop.files, registry, mounts, disks});
    desktop.loop.RunWhenStarted([&controller] { controller.ApplicationDidFinishLaunching(); });
    return desktop.loop.Run();
}

int RunOnHardware(Desktop& desktop) {
    platform::LibusbBus usb(desktop.loop);
    platform::SysfsRegistry registry;
    platform::ProcMountTable mounts;
    platform::UDisks2Operations disks([&desktop](const std::function<bool()>& done) { desktop.loop.WaitUntil(done); });
    return RunController(desktop, usb, registry, mounts, disks);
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
    QTimer poll;
    QObject::connect(
        &poll, &QTimer::timeout, [&usb, &desktop] { desktop.loop.PostDefaultMode([&usb] { usb.Poll(); }); });
    poll.start(kSimulationPollMilliseconds);
    std::fprintf(stderr, "tovak: simulated drives in %s\n", folder.c_str());
    return RunController(desktop, usb, registry, mounts, host);
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        PrintUsage();
        return 2;
    }
    QApplication application(argc, argv);
    platform::InstallTranslations(application);
    Desktop desktop;
    return options->simulationFolder ? RunSimulated(desktop, *options->simulationFolder) : RunOnHardware(desktop);
}

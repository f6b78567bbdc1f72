// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AppFixture.h"

#include <filesystem>
#include <fstream>

#include "BuildConstants.h"
#include "digest/PasswordBlock.h"
#include "sim/Hex.h"

namespace testing_support {
namespace {

// Builds the world an application test runs in: a virtual clock, a headless toolkit, a simulated
// bus, and Linux backends that read from one temporary folder. The AppWorld constructor lays out
// that folder, Services gathers the parts, and App makes the controller from them on first use.
// Overrides have to be set before that, because Services reads them when it is called.
// RecordingAppDelegate notes the windows asked for, while Requests and AlertMessages give text to
// compare.
platform::PosixHostFiles::Locations LocalLocations(const TempDir& folder) {
    platform::PosixHostFiles::Locations locations;
    locations.bundle = "/opt/tovak";
    locations.volumeRoots = {"/media", "/run/media", "/Volumes"};
    locations.applicationsFolder = (folder / "home/Applications").string();
    locations.procRoot = (folder / "proc").string();
    return locations;
}

// Missing parents are created too, and an existing folder is accepted. Returning the path lets a
// member initialiser create its folder and use it in one step.
std::filesystem::path PrepareFolder(const TempDir& folder, const std::string& relative) {
    std::filesystem::create_directories(folder / relative);
    return folder / relative;
}

}  // namespace

// The line is recorded first, with or without the real window, so if that window opens another,
// `opened` keeps the order of the calls.
void RecordingAppDelegate::DisplayMainSettingsWindow(MainSettingsDisplay mode) {
    opened.push_back("MainSettings " + std::to_string(static_cast<int>(mode)));
    if (showRealWindows) {
        AppDelegate::DisplayMainSettingsWindow(mode);
    }
}

void RecordingAppDelegate::DisplayAuthenticateWindow(bool firstStage, const std::string& prompt) {
    opened.push_back(std::string("Authenticate ") + (firstStage ? "first " : "final ") + prompt);
    if (showRealWindows) {
        AppDelegate::DisplayAuthenticateWindow(firstStage, prompt);
    }
}

void RecordingAppDelegate::DisplayUnlockingWindow() {
    opened.push_back("Unlocking");
    if (showRealWindows) {
        AppDelegate::DisplayUnlockingWindow();
    }
}

// Members are initialised in the header's order: folder_ comes first because the backends take
// their paths from it, and app_ is last, so it is destroyed before the services it was given.
AppWorld::AppWorld(DiskService disks)
    : strings_(std::string(build::kSourceDirectory) + "/translations/tovak_en.ts"),
      toolkit_(loop_, build::kUiDirectory, strings_),
      defaultFiles_(LocalLocations(folder_)),
      registry_(PrepareFolder(folder_, "sys/devices")),
      mounts_(folder_ / "mounts"),
      holders_(BlockClassFolder()),
      users_(folder_ / "proc") {
    // Opening the stream creates the file, so the mount table starts out empty instead of missing.
    std::ofstream(MountsFile()) << "";
    disks_.FollowMountsFile(MountsFile());
    PrepareFolder(folder_, "proc");
    if (disks == DiskService::kSimulatedHost) {
        host_ = std::make_unique<sim::SimulatedHost>(store_, bus_);
    }
}

RecordingAppDelegate& AppWorld::App() {
    if (!app_) {
        app_ = std::make_unique<RecordingAppDelegate>(Services(toolkit_, loop_));
    }
    return *app_;
}

PlatformServices AppWorld::Services(platform::Toolkit& toolkit, platform::EventLoop& loop) {
    // A test's own disk operations win over the simulated host, and the host over the fake. The
    // cast gives the conditional operator a common type for the last two.
    return PlatformServices{toolkit,
                            loop,
                            strings_,
                            clock_,
                            bus_,
                            *files_,
                            registry_,
                            mounts_,
                            diskOverride_ ? *diskOverride_
                            : host_       ? static_cast<platform::DiskOperations&>(*host_)
                                          : disks_,
                            holders_,
                            users_};
}

sim::SimDrive& AppWorld::AddDrive(sim::DriveState state) {
    sim::SimDrive& drive = bus_.Attach(std::move(state));
    // The application must read only the fields it names: every bit it must ignore comes back set.
    drive.SetIgnoredBitsFilled(true);
    return drive;
}

std::vector<std::string> AppWorld::Requests(const sim::SimDrive& drive) {
    std::vector<std::string> lines;
    for (const auto& request : drive.RequestLog()) {
        char setup[32];
        std::snprintf(setup,
                      sizeof setup,
                      "%02X %02X %04X %04X %04X",
                      request.setup.bmRequestType,
                      request.setup.bRequest,
                      request.setup.wValue,
                      request.setup.wIndex,
                      request.setup.wLength);
        std::string line = setup;
        // Only data sent to the drive is added, as in "40 B7 0001 0FFF 0001 data=01"; a read shows
        // its setup alone.
        if (!request.setup.IsDeviceToHost() && !request.data.empty()) {
            line += " data=" + sim::ToHex(request.data.data(), request.data.size());
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> AppWorld::AlertMessages() const {
    std::vector<std::string> messages;
    for (const auto& alert : toolkit_.Alerts()) {
        messages.push_back(alert.spec.message);
    }
    return messages;
}

sim::PasswordBlock BlockOf(const std::string& password) {
    // Zeroed first, so a byte that SetPasswordData leaves alone still has a fixed value.
    sim::PasswordBlock block{};
    SetPasswordData(password, block.data());
    return block;
}

}  // namespace testing_support

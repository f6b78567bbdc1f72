// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "platform/headless/HeadlessToolkit.h"
#include "platform/headless/TsStringTable.h"
#include "platform/headless/VirtualClock.h"
#include "platform/linux/PosixHostFiles.h"
#include "platform/linux/ProcMountTable.h"
#include "platform/linux/ProcVolumeUsers.h"
#include "platform/linux/SysfsBlockHolders.h"
#include "platform/linux/SysfsRegistry.h"
#include "sim/SimBus.h"
#include "sim/SimStore.h"
#include "sim/SimulatedHost.h"
#include "support/FakeDiskOperations.h"
#include "support/TempDir.h"

namespace testing_support {

// The application's usual requests, as AppWorld::Requests writes them.
inline constexpr const char* kSerialRead = "80 06 0303 0409 0080";
inline constexpr const char* kStatusRead = "C0 C0 0000 0000 0024";
inline constexpr const char* kTimeStatusRead = "C0 BA 0000 0000 001C";
inline constexpr const char* kHintRead = "C0 B6 0000 0FFF 0001";
inline constexpr const char* kAreaTableRead = "C0 C2 0000 0000 0100";
inline constexpr const char* kLogoutRequest = "40 B4 0000 0000 0000";

// The controller with the windows that later flows open recorded instead of shown, so that a test of the
// dispatch can see which one it chose and with what.
class RecordingAppDelegate : public AppDelegate {
public:
    using AppDelegate::AppDelegate;

    void DisplayMainSettingsWindow(MainSettingsDisplay mode) override;
    void DisplayAuthenticateWindow(bool firstStage, const std::string& prompt) override;
    void DisplayUnlockingWindow() override;

    // Shows the real windows instead of recording them.
    bool showRealWindows = false;
    // One line for each window opened, e.g. "MainSettings 0", "Authenticate first <prompt>", "Unlocking".
    std::vector<std::string> opened;
};

// Everything the application runs on in a test: the virtual clock (03/05 of 2026, 09:07:45 UTC), the
// headless loop and toolkit, the real texts, a simulated bus, and the real Linux backends pointed at fixture
// files in a temporary folder. The disk operations are recorded fakes, or the simulated host, which then
// keeps the tree and the mounts file in line with the bus's drives.
class AppWorld {
public:
    static constexpr platform::UnixSeconds kStart = 1772701665;  // 2026-03-05 09:07:45 UTC

    enum class DiskService { kFake, kSimulatedHost };

    explicit AppWorld(DiskService disks = DiskService::kFake);

    platform::VirtualClock& Clock() { return clock_; }
    platform::HeadlessEventLoop& Loop() { return loop_; }
    platform::HeadlessToolkit& Toolkit() { return toolkit_; }
    const platform::StringTable& Strings() const { return strings_; }
    std::string Text(std::string_view key) const { return strings_.Text(key); }
    sim::SimBus& Bus() { return bus_; }
    FakeDiskOperations& Disks() { return disks_; }
    // Only with DiskService::kSimulatedHost.
    sim::SimulatedHost& Host() { return *host_; }
    const TempDir& Folder() const { return folder_; }
    // The sysfs-like tree (root for /sys/devices) and the mounts file that the backends read.
    std::filesystem::path SysfsRoot() const { return folder_ / "sys/devices"; }
    std::filesystem::path MountsFile() const { return folder_ / "mounts"; }
    // The block class of that tree (for /sys/class/block), where the holders of block devices are found.
    std::filesystem::path BlockClassFolder() const { return folder_ / "sys/class/block"; }
    // The process folder (for /proc), where the programs that use a volume are found.
    std::filesystem::path ProcFolder() const { return folder_ / "proc"; }

    // Must be called before App().
    void UseHostFiles(platform::HostFiles& files) { files_ = &files; }
    // Disk operations of the test's own in place of the fake or the simulated host; must be called before App().
    void UseDiskOperations(platform::DiskOperations& disks) { diskOverride_ = &disks; }
    // The controller, made on first use.
    RecordingAppDelegate& App();
    // The same services with another toolkit and loop, for a controller of the test's own.
    PlatformServices Services(platform::Toolkit& toolkit, platform::EventLoop& loop);

    // Attaches a drive to the bus, plugged in, with the ignored bits of its records filled. Its request log
    // starts empty.
    sim::SimDrive& AddDrive(sim::DriveState state);
    // The drive's requests, one line each: "C0 C0 0000 0000 0024" and, for data sent, " data=..".
    static std::vector<std::string> Requests(const sim::SimDrive& drive);
    // The messages of the alerts shown so far.
    std::vector<std::string> AlertMessages() const;

private:
    TempDir folder_;
    platform::VirtualClock clock_{kStart};
    platform::HeadlessEventLoop loop_{clock_};
    platform::TsStringTable strings_;
    platform::HeadlessToolkit toolkit_;
    sim::SimBus bus_{loop_, clock_};
    platform::PosixHostFiles defaultFiles_;
    platform::HostFiles* files_ = &defaultFiles_;
    platform::DiskOperations* diskOverride_ = nullptr;
    platform::SysfsRegistry registry_;
    platform::ProcMountTable mounts_;
    platform::SysfsBlockHolders holders_;
    platform::ProcVolumeUsers users_;
    FakeDiskOperations disks_;
    sim::SimStore store_{folder_.Path()};
    std::unique_ptr<sim::SimulatedHost> host_;
    std::unique_ptr<RecordingAppDelegate> app_;
};

// Password blocks of a text, as the drive stores them.
sim::PasswordBlock BlockOf(const std::string& password);

}  // namespace testing_support

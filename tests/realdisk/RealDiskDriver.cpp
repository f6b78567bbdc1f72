// SPDX-License-Identifier: GPL-3.0-or-later
// tovak-realdisk: runs one of the application's disk flows against the host's real disk service, with the
// application's own disk layer and Linux backends, and prints what came of it, one "key: value" line each,
// for the cases in cases.sh to check. Disks are named as the media scan gives them: a release or a format
// of DISK works on DISK and its partitions, in that order.
//
//   tovak-realdisk release [--eject] [--mounts FILE] [--stale-mounts FILE] DISK
//   tovak-realdisk format DISK
//   tovak-realdisk copy DISK BUNDLE
//   tovak-realdisk tool-mount-point DISK
//
// Exit status: 0 when the flow did what it was asked, 1 when it failed (the lines say why), 2 on misuse.
#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "disk/ToolPartition.h"
#include "disk/VolumeRelease.h"
#include "platform/linux/PosixHostFiles.h"
#include "platform/linux/ProcMountTable.h"
#include "platform/linux/ProcVolumeUsers.h"
#include "platform/linux/SysfsBlockHolders.h"
#include "platform/linux/UDisks2Operations.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kMisuse = 2;

// What the application's loop does while a disk operation waits: everything but user input.
void RunLoopUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
}

// A text as it is, control characters and trailing blanks made visible: the log must show a stray newline.
std::string Visible(const std::string& text) {
    std::string shown = "\"";
    for (const char c : text) {
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '"' || c == '\\') {
            shown += '\\';
            shown += c;
        } else {
            shown += c;
        }
    }
    return shown + "\"";
}

void Print(const std::string& key, const std::string& value) {
    std::printf("%s: %s\n", key.c_str(), value.c_str());
}

// The disk and its partitions, as the media scan lists a drive's disk: the whole disk first.
std::vector<std::string> DiskAndPartitions(const std::string& disk) {
    std::vector<std::string> partitions;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path("/sys/class/block") / disk, error)) {
        if (fs::exists(entry.path() / "partition")) {
            partitions.push_back(entry.path().filename().string());
        }
    }
    std::sort(partitions.begin(), partitions.end());
    partitions.insert(partitions.begin(), disk);
    return partitions;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& name : names) {
        joined += (joined.empty() ? "" : " ") + name;
    }
    return joined;
}

// The disk service, noting whether it has been called yet.
class ObservedDiskOperations : public platform::DiskOperations {
public:
    explicit ObservedDiskOperations(platform::DiskOperations& disks) : disks_(disks) {}

    bool Called() const { return called_; }

    platform::DiskResult Eject(const std::string& bsdName) override { return Note(disks_.Eject(bsdName)); }
    platform::DiskResult Unmount(const std::string& bsdName) override { return Note(disks_.Unmount(bsdName)); }
    platform::DiskResult ReleaseHolder(const std::string& holderName) override {
        return Note(disks_.ReleaseHolder(holderName));
    }
    platform::DiskResult EraseToolDisk(const std::string& bsdName, const std::string& label) override {
        return Note(disks_.EraseToolDisk(bsdName, label));
    }
    platform::DiskResult Mount(const std::string& bsdName) override { return Note(disks_.Mount(bsdName)); }

private:
    platform::DiskResult Note(platform::DiskResult result) {
        called_ = true;
        return result;
    }

    platform::DiskOperations& disks_;
    bool called_ = false;
};

// A mount table that was read before something else changed the mounts: it gives a snapshot until the disk
// service has been called once, and the live table from then on, as a table read afresh would.
class StaleMountTable : public platform::MountTable {
public:
    StaleMountTable(const fs::path& snapshot, const ObservedDiskOperations& disks)
        : snapshot_(snapshot), disks_(disks) {}

    std::optional<std::vector<platform::MountedFileSystem>> MountedFileSystems() const override {
        return disks_.Called() ? live_.MountedFileSystems() : snapshot_.MountedFileSystems();
    }

private:
    platform::ProcMountTable snapshot_;
    platform::ProcMountTable live_;
    const ObservedDiskOperations& disks_;
};

const char* CauseName(disk::ReleaseFailure::Cause cause) {
    switch (cause) {
        case disk::ReleaseFailure::Cause::kDiskService:
            return "disk-service";
        case disk::ReleaseFailure::Cause::kMountTableUnreadable:
            return "mount-table-unreadable";
        case disk::ReleaseFailure::Cause::kHoldersUnreadable:
            return "holders-unreadable";
        case disk::ReleaseFailure::Cause::kStillMounted:
            return "still-mounted";
    }
    return "unknown";
}

void PrintDiskResult(const platform::DiskResult& result) {
    Print("error", result.errorName);
    Print("message", Visible(result.errorMessage));
}

// What the application's notice of a failed release is made of: the device, where it is mounted (the notice
// names the mount point rather than the device when the service failed there), why, the service's words, and
// the programs that keep it in use.
void PrintReleaseFailure(const disk::ReleaseFailure& failure) {
    Print("device", "/dev/" + failure.bsdName);
    Print("mount-point", Visible(failure.mountPoint));
    Print("cause", CauseName(failure.cause));
    PrintDiskResult(failure.result);
    const std::string reason =
        failure.result.errorMessage.empty() ? failure.result.errorName : failure.result.errorMessage;
    Print("reason", Visible(reason));
    std::string programs;
    for (const auto& user : failure.programs) {
        programs += (programs.empty() ? "" : ", ") + user.program + " (" + std::to_string(user.pid) + ")";
    }
    Print("programs", programs);
}

struct ReleaseRequest {
    bool eject = false;
    std::optional<fs::path> mountsFile;
    std::optional<fs::path> staleSnapshot;
    std::string disk;
};

int Release(const ReleaseRequest& request) {
    platform::UDisks2Operations service(RunLoopUntil);
    ObservedDiskOperations disks(service);
    const platform::ProcMountTable mountsFromFile(request.mountsFile.value_or("/proc/self/mounts"));
    const std::optional<StaleMountTable> stale =
        request.staleSnapshot ? std::optional<StaleMountTable>(std::in_place, *request.staleSnapshot, disks)
                              : std::nullopt;
    const platform::MountTable& mounts = stale ? static_cast<const platform::MountTable&>(*stale)
                                               : static_cast<const platform::MountTable&>(mountsFromFile);
    const platform::SysfsBlockHolders holders;
    const platform::ProcVolumeUsers users;

    const auto names = DiskAndPartitions(request.disk);
    Print("release", Joined(names) + (request.eject ? " (eject)" : ""));
    disk::ReleaseFailure failure;
    if (disk::UnmountVolume(names, request.eject, mounts, holders, disks, &failure, &users)) {
        Print("result", "released");
        return kDone;
    }
    Print("result", "failed");
    PrintReleaseFailure(failure);
    return kFailed;
}

int Format(const std::string& disk) {
    platform::UDisks2Operations disks(RunLoopUntil);
    const platform::ProcMountTable mounts;
    const platform::SysfsBlockHolders holders;
    const auto media = DiskAndPartitions(disk);
    Print("format", disk + " (tool area media: " + Joined(media) + ")");
    disk::ReleaseFailure inUse;
    const auto result = disk::FormatDrive(disk, media, mounts, holders, disks, &inUse);
    if (result.Succeeded()) {
        Print("result", "formatted");
        return kDone;
    }
    Print("result", "failed");
    PrintDiskResult(result);
    if (!inUse.bsdName.empty()) {
        Print("not-released", "");
        PrintReleaseFailure(inUse);
    }
    return kFailed;
}

const char* OutcomeName(disk::CopyOutcome outcome) {
    switch (outcome) {
        case disk::CopyOutcome::kCopied:
            return "copied";
        case disk::CopyOutcome::kNotMounted:
            return "not-mounted";
        case disk::CopyOutcome::kDoesNotFit:
            return "does-not-fit";
        case disk::CopyOutcome::kFailed:
            return "failed";
    }
    return "unknown";
}

int Copy(const std::string& disk, const fs::path& bundle) {
    const platform::ProcMountTable mounts;
    platform::PosixHostFiles files(platform::PosixHostFiles::ForExecutable(fs::absolute(bundle / "bin" / "tovak")));
    const auto result = disk::CopyToolFile(disk, mounts, files);
    Print("result", OutcomeName(result.outcome));
    Print("source", result.source);
    Print("destination", result.destination);
    if (result.outcome == disk::CopyOutcome::kDoesNotFit) {
        Print("bytes-needed", std::to_string(result.bytesNeeded));
        Print("bytes-free", std::to_string(result.bytesFree));
    }
    return result.outcome == disk::CopyOutcome::kCopied ? kDone : kFailed;
}

int ToolMountPoint(const std::string& disk) {
    const platform::ProcMountTable mounts;
    const auto mountPoint = disk::ToolVolumeMountPoint(disk, mounts);
    Print("tool-mount-point", mountPoint ? Visible(*mountPoint) : "none");
    return mountPoint ? kDone : kFailed;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: tovak-realdisk release [--eject] [--mounts FILE] [--stale-mounts FILE] DISK\n"
                 "       tovak-realdisk format DISK\n"
                 "       tovak-realdisk copy DISK BUNDLE\n"
                 "       tovak-realdisk tool-mount-point DISK\n");
    return kMisuse;
}

std::optional<ReleaseRequest> ParseRelease(const std::vector<std::string>& arguments) {
    ReleaseRequest request;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--eject") {
            request.eject = true;
        } else if (argument == "--mounts" && hasValue) {
            request.mountsFile = arguments[++i];
        } else if (argument == "--stale-mounts" && hasValue) {
            request.staleSnapshot = arguments[++i];
        } else if (request.disk.empty() && !argument.starts_with("-")) {
            request.disk = argument;
        } else {
            return std::nullopt;
        }
    }
    if (request.disk.empty()) {
        return std::nullopt;
    }
    return request;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        return Usage();
    }
    const std::string& command = arguments.front();
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "release") {
        const auto request = ParseRelease(rest);
        return request ? Release(*request) : Usage();
    }
    if (command == "format" && rest.size() == 1) {
        return Format(rest[0]);
    }
    if (command == "copy" && rest.size() == 2) {
        return Copy(rest[0], rest[1]);
    }
    if (command == "tool-mount-point" && rest.size() == 1) {
        return ToolMountPoint(rest[0]);
    }
    return Usage();
}

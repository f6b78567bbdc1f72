// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ProcVolumeUsers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <utility>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Finds one user's programs that keep a volume busy. ProgramsUsing walks the process root, keeps
// the numbered directories that the wanted user owns, and has a Matcher compare the links of each
// with the mount point and the device path. A link that cannot be read comes back as empty text,
// which matches nothing, so a process whose links are all unreadable is left out rather than
// reported as an error.
std::optional<int> ProcessNumber(const std::string& name) {
    // Nine digits at most keep the value within int (999999999 is below 2147483647), so stoi
    // cannot throw.
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoi(name);
}

// Where a link of the process leads, as the kernel gives it; empty when it cannot be read.
std::string LinkTarget(const fs::path& link) {
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    return error ? std::string() : target.string();
}

bool LiesAtOrBelow(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) {
        return false;
    }
    // A shared prefix is not enough: below "/media/usb" lies "/media/usb/a" but not "/media/usb2".
    // A folder that ends in a slash, such as "/", already carries the boundary.
    return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

class Matcher {
public:
    Matcher(const std::string& mountPoint, const std::string& devicePath)
        : mountPoint_(mountPoint), devicePath_(devicePath) {}

    bool Matches(const std::string& target) const {
        return LiesAtOrBelow(target, mountPoint_) || (!devicePath_.empty() && target == devicePath_);
    }

    bool UsedBy(const fs::path& process) const {
        if (Matches(LinkTarget(process / "cwd")) || Matches(LinkTarget(process / "exe"))) {
            return true;
        }
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(process / "fd", error)) {
            if (Matches(LinkTarget(entry.path()))) {
                return true;
            }
        }
        return false;
    }

private:
    // Held by reference, so both strings must outlive the matcher.
    const std::string& mountPoint_;
    const std::string& devicePath_;
};

std::string ProgramName(const fs::path& process) {
    std::ifstream comm(process / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

ProcVolumeUsers::ProcVolumeUsers(std::filesystem::path procRoot) : ProcVolumeUsers(std::move(procRoot), getuid()) {}

ProcVolumeUsers::ProcVolumeUsers(std::filesystem::path procRoot, uid_t uid)
    : procRoot_(std::move(procRoot)), uid_(uid) {}

std::vector<VolumeUser> ProcVolumeUsers::ProgramsUsing(const std::string& mountPoint,
                                                       const std::string& devicePath) const {
    std::vector<VolumeUser> users;
    if (mountPoint.empty() && devicePath.empty()) {
        return users;
    }
    const Matcher matcher(mountPoint, devicePath);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(procRoot_, error)) {
        const auto pid = ProcessNumber(entry.path().filename().string());
        struct stat info {};
        // The checks run left to right, so info is read only once lstat has filled it. lstat does
        // not follow links, so a numbered symbolic link is not taken for a process.
        if (!pid || lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid_) {
            continue;
        }
        if (matcher.UsedBy(entry.path())) {
            users.push_back({*pid, ProgramName(entry.path())});
        }
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(users.begin(), users.end(), [](const VolumeUser& a, const VolumeUser& b) { return a.pid < b.pid; });
    return users;
}

}  // namespace platform

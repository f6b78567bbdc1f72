// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/PosixHostFiles.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace platform {
namespace {

// <bundle>/bin/<executable> → <bundle>; empty for an executable that lies in no bin/ folder.
std::string BundleOfExecutable(const fs::path& executable) {
    const fs::path folder = executable.parent_path();
    return folder.filename() == "bin" ? folder.parent_path().string() : std::string();
}

// A program may be run by whoever may read it, as the folder it was copied from intended.
mode_t WithExecuteBits(mode_t mode) {
    mode |= S_IXUSR;
    if ((mode & S_IRGRP) != 0) {
        mode |= S_IXGRP;
    }
    if ((mode & S_IROTH) != 0) {
        mode |= S_IXOTH;
    }
    return mode;
}

bool CopyTimes(const fs::path& source, const fs::path& destination) {
    struct stat info {};
    if (lstat(source.c_str(), &info) != 0) {
        return false;
    }
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    return utimensat(AT_FDCWD, destination.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whole components: /opt/tovak/lib lies within /opt/tovak, /opt/tovak2 does not.
bool LiesWithin(const fs::path& path, const fs::path& root) {
    const auto [rootEnd, pathEnd] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

// A tree copied for a FAT volume. `folders` holds the real paths of the folders being copied, outermost
// first, so that a link back into one of them is seen as the loop it would make.
class FatTreeCopy {
public:
    explicit FatTreeCopy(fs::path root) : root_(std::move(root)) {}
    // Writes nothing: counts what the copy would take on a volume of this allocation unit.
    FatTreeCopy(fs::path root, std::uint64_t allocationUnit) : root_(std::move(root)), unit_(allocationUnit) {}

    std::uint64_t BytesOnVolume() const { return bytes_; }

    bool CopyEntry(const fs::path& entry, const fs::path& destination) {
        std::error_code error;
        const auto linkStatus = fs::symlink_status(entry, error);
        if (error) {
            return false;
        }
        fs::path real = fs::canonical(entry, error);
        if (fs::is_symlink(linkStatus) && (error || !LiesWithin(real, root_))) {
            return true;  // dangling, or leading out of the tree: left out
        }
        if (error) {
            return false;
        }
        const auto status = fs::status(real, error);
        if (error) {
            return false;
        }
        if (fs::is_directory(status)) {
            return CopyFolder(real, destination);
        }
        if (fs::is_regular_file(status)) {
            if (unit_ != 0) {
                const std::uint64_t size = fs::file_size(real, error);
                bytes_ += (size + unit_ - 1) / unit_ * unit_;
                return !error;
            }
            fs::copy_file(real, destination, error);
            StampTimes(real, destination);
            return !error;
        }
        return true;  // devices, pipes and sockets have no place on the volume
    }

private:
    bool CopyFolder(const fs::path& real, const fs::path& destination) {
        if (std::find(folders_.begin(), folders_.end(), real) != folders_.end()) {
            return true;
        }
        std::error_code error;
        bytes_ += unit_;  // a folder's entries take one unit at least
        if (unit_ == 0 && !fs::create_directory(destination, error)) {
            return false;
        }
        std::vector<fs::path> children;
        for (const auto& child : fs::directory_iterator(real, error)) {
            children.push_back(child.path());
        }
        if (error) {
            return false;
        }
        std::sort(children.begin(), children.end());
        folders_.push_back(real);
        const bool copied = std::all_of(children.begin(), children.end(), [&](const fs::path& child) {
            return CopyEntry(child, destination / child.filename());
        });
        folders_.pop_back();
        if (unit_ == 0) {
            StampTimes(real, destination);
        }
        return copied;
    }

    // FAT keeps times to two seconds and some volumes refuse them: the copy is good without them.
    static void StampTimes(const fs::path& source, const fs::path& destination) { CopyTimes(source, destination); }

    fs::path root_;
    std::uint64_t unit_ = 0;  // 0: copying; else measuring
    std::uint64_t bytes_ = 0;
    std::vector<fs::path> folders_;
};

}  // namespace

PosixHostFiles::PosixHostFiles(Locations locations) : locations_(std::move(locations)) {}

PosixHostFiles::Locations PosixHostFiles::ForThisProcess() {
    std::error_code error;
    return ForExecutable(
        RunningExecutable(fs::read_symlink("/proc/self/exe", error).string(), program_invocation_name));
}

// A program on a FAT volume has no execute bit and is started through the dynamic loader; the process's
// image is then the loader, and the program is the path that the loader was given.
std::string PosixHostFiles::RunningExecutable(const std::string& image, const std::string& invocation) {
    const std::string imageName = fs::path(image).filename().string();
    const bool isLoader = imageName.starts_with("ld-") && imageName.find(".so") != std::string::npos;
    if (!isLoader || invocation.empty()) {
        return image;
    }
    std::error_code error;
    const fs::path program = fs::weakly_canonical(fs::absolute(invocation, error), error);
    return error ? image : program.string();
}

PosixHostFiles::Locations PosixHostFiles::ForExecutable(const std::string& executablePath) {
    Locations locations;
    const fs::path executable = executablePath;
    locations.executable = executablePath;
    locations.bundle = BundleOfExecutable(executable);
    locations.executableName = executable.filename().string();
    locations.volumeRoots = {"/media", "/run/media", "/Volumes"};
    const char* home = std::getenv("HOME");
    locations.applicationsFolder = std::string(home != nullptr ? home : "") + "/Applications";
    return locations;
}

std::string PosixHostFiles::ExecutablePath() const {
    return locations_.executable.empty() ? locations_.bundle + "/bin/" + locations_.executableName
                                         : locations_.executable;
}

std::string PosixHostFiles::BundlePath() const {
    const std::string& bundle = locations_.bundle;
    if (bundle.empty() || BundleOfExecutable(ExecutablePath()) != bundle) {
        return {};
    }
    std::error_code error;
    return fs::is_regular_file(fs::path(bundle) / locations_.bundleMarker, error) ? bundle : std::string();
}

bool PosixHostFiles::Exists(const std::string& path) const {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::optional<std::int64_t> PosixHostFiles::ModificationTime(const std::string& path) const {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

bool PosixHostFiles::IsWritable(const std::string& path) const {
    struct stat info {};
    // The owner's write bit, not access(2): root can write anything, yet a locked copy must still be seen.
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) != 0;
}

bool PosixHostFiles::RemoveAll(const std::string& path) {
    std::error_code error;
    fs::remove_all(path, error);
    return !error;
}

// Copies the tree, then stamps every copied entry with its source's times, folders last so that the
// copying itself does not change them.
bool PosixHostFiles::CopyTree(const std::string& source, const std::string& destination) {
    std::error_code error;
    fs::create_directories(fs::path(destination).parent_path(), error);
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        return false;
    }
    bool stamped = true;
    const auto stampEntries = [&](bool folders) {
        for (auto it = fs::recursive_directory_iterator(source, error);
             !error && it != fs::recursive_directory_iterator();
             it.increment(error)) {
            if (it->is_directory() == folders) {
                stamped &= CopyTimes(it->path(), destination / fs::relative(it->path(), source));
            }
        }
    };
    stampEntries(false);
    stampEntries(true);
    return !error && stamped && CopyTimes(source, destination);
}

bool PosixHostFiles::CopyBundleToFatVolume(const std::string& source, const std::string& destination) {
    std::error_code error;
    const fs::path root = fs::canonical(source, error);
    if (error || fs::exists(fs::symlink_status(destination, error))) {
        return false;
    }
    // The program's own parts only: a system install shares its prefix (/usr) with everything else, so the
    // bundle folder itself is never copied whole, and a link counts as inside only when it stays in its part.
    for (const auto& part : BundleParts()) {
        const fs::path target = fs::path(destination) / part;
        if (!fs::exists(fs::symlink_status(root / part, error))) {
            continue;
        }
        fs::create_directories(target.parent_path(), error);
        const fs::path partRoot = fs::canonical(root / part, error);
        if (error || !FatTreeCopy(partRoot).CopyEntry(partRoot, target)) {
            return false;
        }
    }
    return true;
}

// What the copy above would take: the same parts and entries, each file in whole allocation units, and a
// unit for each folder, which on FAT holds its entries in clusters of its own.
std::optional<std::uint64_t> PosixHostFiles::BundleSizeOnVolume(const std::string& source,
                                                                const std::string& volumeFolder) const {
    const auto unit = AllocationUnit(volumeFolder);
    std::error_code error;
    const fs::path root = fs::canonical(source, error);
    if (!unit || error) {
        return std::nullopt;
    }
    std::uint64_t bytes = *unit;  // the bundle's own folder
    for (const auto& part : BundleParts()) {
        if (!fs::exists(fs::symlink_status(root / part, error))) {
            continue;
        }
        bytes += part.has_parent_path() ? *unit : 0;  // the part's parent folder, bin/ or share/
        const fs::path partRoot = fs::canonical(root / part, error);
        FatTreeCopy measure(partRoot, *unit);
        if (error || !measure.CopyEntry(partRoot, {})) {
            return std::nullopt;
        }
        bytes += measure.BytesOnVolume();
    }
    return bytes;
}

std::optional<std::uint64_t> PosixHostFiles::FreeSpace(const std::string& folder) const {
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// On FAT the cluster.
std::optional<std::uint64_t> PosixHostFiles::AllocationUnit(const std::string& folder) const {
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0 || info.f_bsize == 0) {
        return std::nullopt;
    }
    return info.f_bsize;
}

std::vector<fs::path> PosixHostFiles::BundleParts() const {
    const fs::path resources = fs::path(locations_.bundleMarker).parent_path();
    return {fs::path("bin") / locations_.executableName, resources};
}

void PosixHostFiles::ClearLock(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR);
    }
}

std::vector<std::string> PosixHostFiles::RunningApplicationBundles() const {
    std::vector<std::string> bundles;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(locations_.procRoot, error)) {
        const auto name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code unreadable;
        const fs::path executable = fs::read_symlink(entry.path() / "exe", unreadable);
        if (unreadable || executable.filename() != locations_.executableName) {
            continue;
        }
        std::string bundle = BundleOfExecutable(executable);
        if (!bundle.empty()) {
            bundles.push_back(std::move(bundle));
        }
    }
    return bundles;
}

bool PosixHostFiles::MakeProgramsExecutable(const std::string& bundle) {
    std::error_code error;
    bool allDone = true;
    for (const auto& entry : fs::directory_iterator(fs::path(bundle) / "bin", error)) {
        struct stat info {};
        if (lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        allDone &= chmod(entry.path().c_str(), WithExecuteBits(info.st_mode & 07777)) == 0;
    }
    return !error && allDone;
}

// Starts <bundle>/bin/<executable> in a session of its own, so that it outlives this process, with the
// arguments that this process was started with.
bool PosixHostFiles::LaunchApplication(const std::string& bundle) {
    std::string executable = bundle + "/bin/" + locations_.executableName;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<std::string> words = locations_.launchArguments;
    std::vector<char*> arguments = {executable.data()};
    for (std::string& word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    pid_t child = 0;
    const int result = posix_spawn(&child, executable.c_str(), nullptr, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return result == 0;
}

}  // namespace platform

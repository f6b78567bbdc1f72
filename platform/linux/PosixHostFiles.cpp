#include "platform/linux/PosixHostFiles.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace fs = std::filesystem;

namespace platform {
namespace {

// <bundle>/bin/<executable> → <bundle>
std::string BundleOfExecutable(const fs::path& executable) {
    return executable.parent_path().parent_path().string();
}

bool CopyTimes(const fs::path& source, const fs::path& destination) {
    struct stat info {};
    if (lstat(source.c_str(), &info) != 0) {
        return false;
    }
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    return utimensat(AT_FDCWD, destination.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

PosixHostFiles::PosixHostFiles(Locations locations) : locations_(std::move(locations)) {}

PosixHostFiles::Locations PosixHostFiles::ForThisProcess() {
    Locations locations;
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    locations.bundle = BundleOfExecutable(executable);
    locations.executableName = executable.filename().string();
    locations.volumeRoots = {"/media", "/run/media", "/Volumes"};
    const char* home = std::getenv("HOME");
    locations.applicationsFolder = std::string(home != nullptr ? home : "") + "/Applications";
    return locations;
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
    for (auto it = fs::recursive_directory_iterator(source, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_directory()) {
            stamped &= CopyTimes(it->path(), destination / fs::relative(it->path(), source));
        }
    }
    for (auto it = fs::recursive_directory_iterator(source, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_directory()) {
            stamped &= CopyTimes(it->path(), destination / fs::relative(it->path(), source));
        }
    }
    return !error && stamped && CopyTimes(source, destination);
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
        if (!unreadable && executable.filename() == locations_.executableName) {
            bundles.push_back(BundleOfExecutable(executable));
        }
    }
    return bundles;
}

// Starts <bundle>/bin/<executable> in a session of its own, so that it outlives this process.
void PosixHostFiles::LaunchApplication(const std::string& bundle) {
    const std::string executable = bundle + "/bin/" + locations_.executableName;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* const arguments[] = {const_cast<char*>(executable.c_str()), nullptr};
    pid_t child = 0;
    posix_spawn(&child, executable.c_str(), nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
}

}  // namespace platform

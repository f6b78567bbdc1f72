// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {
namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

std::string Failure(const std::string& what, const std::filesystem::path& path) {
    return "cannot " + what + " " + path.string() + ": " + std::strerror(errno);
}

bool WriteAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const auto written = ::write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

bool MakePrivateFolder(const std::filesystem::path& folder, std::string& error) {
    std::error_code failure;
    if (std::filesystem::is_directory(folder, failure)) {
        return true;
    }
    if (!folder.parent_path().empty()) {
        std::filesystem::create_directories(folder.parent_path(), failure);
    }
    if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
        error = Failure("create", folder);
        return false;
    }
    // The process umask may have taken bits away, never added any; set the mode exactly all the same.
    if (::chmod(folder.c_str(), kPrivateFolderMode) != 0) {
        error = Failure("protect", folder);
        return false;
    }
    return true;
}

bool WritePrivateFile(const std::filesystem::path& file, std::string_view text, bool append, std::string& error) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const int descriptor = ::open(file.c_str(), flags, kPrivateFileMode);
    if (descriptor < 0) {
        error = Failure("write", file);
        return false;
    }
    const bool written = ::fchmod(descriptor, kPrivateFileMode) == 0 && WriteAll(descriptor, text);
    if (!written) {
        error = Failure("write", file);
    }
    if (::close(descriptor) != 0 && written) {
        error = Failure("write", file);
        return false;
    }
    return written;
}

}  // namespace sim

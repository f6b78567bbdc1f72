// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {
namespace {

// Creates, writes and reads files and folders that only their owner may access, and checks paths
// for symbolic links. The file functions work on raw descriptors, so that the mode is set on the
// very file that was opened. Each failure becomes a line of text built from errno, which is why
// the message is made before any further system call.
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

// Call this straight after the failed system call, while errno still belongs to it.
std::string Failure(const std::string& what, const std::filesystem::path& path) {
    return "cannot " + what + " " + path.string() + ": " + std::strerror(errno);
}

// write may take fewer bytes than it was given, so the loop drops what was taken and offers the
// rest. A signal (EINTR) only causes another try.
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
    // A bare name such as "drives" has no parent to create. A failure here is not reported on its
    // own: mkdir then fails and gives the reason.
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
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC);
    const int descriptor = ::open(file.c_str(), flags, kPrivateFileMode);
    if (descriptor < 0) {
        error = Failure("write", file);
        return false;
    }
    // The mode given to open counts only for a file it creates, so fchmod narrows an existing one
    // before any text goes in.
    const bool written = ::fchmod(descriptor, kPrivateFileMode) == 0 && WriteAll(descriptor, text);
    if (!written) {
        error = Failure("write", file);
    }
    // close can report a write error that came late. After an earlier failure its result is
    // ignored, so the first message stands.
    if (::close(descriptor) != 0 && written) {
        error = Failure("write", file);
        return false;
    }
    return written;
}

bool ReadPrivateFile(const std::filesystem::path& file, std::string& text, std::string& error) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        error = Failure("read", file);
        return false;
    }
    // A failed open leaves the caller's text as it was; a failed read leaves the part read so far.
    text.clear();
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(descriptor, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
    }
    const bool read = count == 0;
    if (!read) {
        error = Failure("read", file);
    }
    ::close(descriptor);
    return read;
}

std::string QuotedExcerpt(std::string_view line) {
    constexpr std::size_t kExcerptLength = 40;
    std::string excerpt = "\"";
    for (const char c : line.substr(0, kExcerptLength)) {
        // Bytes from 0x80 up become '?' whether char is signed (they are negative) or unsigned
        // (they exceed 0x7F).
        excerpt += c >= 0x20 && c < 0x7F ? c : '?';
    }
    excerpt += line.size() > kExcerptLength ? "\"..." : "\"";
    return excerpt;
}

bool IsLinkFree(const std::filesystem::path& folder, const std::filesystem::path& path) {
    // Works on the text of the paths alone: with folder /d, the path /d/x/../../e becomes /e,
    // whose relative form starts with ".." and is refused. The folder itself gives "." and passes.
    const auto relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    if (relative.empty() || *relative.begin() == "..") {
        return false;
    }
    auto part = folder;
    for (const auto& name : relative) {
        if (name == ".") {
            continue;
        }
        part /= name;
        std::error_code failure;
        // symlink_status looks at the link itself, not its target, so a link that points nowhere
        // is caught as well.
        const auto status = std::filesystem::symlink_status(part, failure);
        if (std::filesystem::is_symlink(status)) {
            return false;
        }
        if (!std::filesystem::exists(status)) {
            return true;
        }
    }
    return true;
}

}  // namespace sim

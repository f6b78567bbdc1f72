// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimStore.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "sim/DriveStateFile.h"
#include "sim/PrivateFiles.h"

namespace sim {
namespace {

// Ties serial numbers to files in one folder and moves drive states in and out of them. Paths are
// built by plain concatenation, so the members that read or write by serial check it first, with
// IsValidSerial or AcceptSerial. Nothing is cached: each call looks at the disk, and being plugged
// in is only the existence of a marker file. Loading, saving and plugging report failure as false
// with the reason in `error`, while Contains and IsPlugged just answer false.
constexpr char kDriveExtension[] = ".drive";
constexpr char kPlugExtension[] = ".plugged";
constexpr char kLogExtension[] = ".log";
constexpr std::string_view kSerialPrefix = "SIM";

// The folder's own files only: an entry that is a link (to a file elsewhere, or to nothing) is none of them.
bool IsFileOfFolder(const std::filesystem::path& path) {
    std::error_code failure;
    // symlink_status looks at the entry itself, where status would follow a link. With the error
    // code a failed lookup gives no regular file instead of an exception.
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, failure));
}

}  // namespace

// The serial is not checked here. An absolute path on the right of `/` would replace the directory
// altogether, so callers check the serial before they use the result.
std::filesystem::path SimStore::File(std::string_view serial, const char* extension) const {
    return directory_ / (std::string(serial) + extension);
}

std::filesystem::path SimStore::DriveFile(std::string_view serial) const {
    return File(serial, kDriveExtension);
}

std::filesystem::path SimStore::PlugMarker(std::string_view serial) const {
    return File(serial, kPlugExtension);
}

std::filesystem::path SimStore::LogFile(std::string_view serial) const {
    return File(serial, kLogExtension);
}

bool SimStore::EnsureExists(std::string& error) const {
    std::error_code failure;
    if (std::filesystem::is_directory(directory_, failure)) {
        return true;
    }
    if (!CreateFolder(error)) {
        return false;
    }
    // The state goes first and the marker second, so a failed save leaves no marker without a
    // drive.
    const DriveState blank = MakeBlankDrive(FreshSerial());
    return Save(blank, error) && SetPlugged(blank.serial, true, error);
}

bool SimStore::CreateFolder(std::string& error) const {
    return MakePrivateFolder(directory_, error);
}

std::vector<std::string> SimStore::Serials() const {
    std::vector<std::string> serials;
    std::error_code failure;
    // With the error code, a folder that is missing or cannot be opened gives an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(directory_, failure)) {
        const auto& path = entry.path();
        if (path.extension() == kDriveExtension && IsValidSerial(path.stem().string()) && IsFileOfFolder(path)) {
            serials.push_back(path.stem().string());
        }
    }
    std::sort(serials.begin(), serials.end());
    return serials;
}

bool SimStore::Contains(std::string_view serial) const {
    return IsValidSerial(serial) && IsFileOfFolder(DriveFile(serial));
}

std::string SimStore::FreshSerial() const {
    unsigned long highest = 0;
    for (const auto& serial : Serials()) {
        unsigned long number = 0;
        // substr throws when it starts past the end, so the start is capped: "A1" yields no digits
        // and fails to parse.
        const auto digits = std::string_view(serial).substr(std::min(serial.size(), kSerialPrefix.size()));
        const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // All the rest must be a number that fits: "SIM00000009" counts as 9, "SIM9b" is passed
        // over.
        if (serial.starts_with(kSerialPrefix) && failure == std::errc{} && end == digits.data() + digits.size()) {
            highest = std::max(highest, number);
        }
    }
    char serial[32];
    // Gaps are not filled: with drives 2 and 9 the result is SIM00000010.
    std::snprintf(serial, sizeof serial, "SIM%08lu", highest + 1);
    return serial;
}

bool SimStore::Load(std::string_view serial, DriveState& state, std::string& error) const {
    if (!AcceptSerial(serial, error) || !LoadDriveState(DriveFile(serial), state, error)) {
        return false;
    }
    // Save takes its path from state.serial, so a copied or renamed file accepted here would later
    // be saved over another drive.
    if (state.serial != serial) {
        error = DriveFile(serial).string() + " holds the drive " + state.serial;
        return false;
    }
    return true;
}

bool SimStore::Save(const DriveState& state, std::string& error) const {
    return AcceptSerial(state.serial, error) && SaveDriveState(DriveFile(state.serial), state, error);
}

bool SimStore::IsPlugged(std::string_view serial) const {
    return IsValidSerial(serial) && IsFileOfFolder(PlugMarker(serial));
}

bool SimStore::SetPlugged(std::string_view serial, bool plugged, std::string& error) const {
    if (!AcceptSerial(serial, error)) {
        return false;
    }
    const auto marker = PlugMarker(serial);
    if (plugged) {
        return WritePrivateFile(marker, "", true, error);
    }
    std::error_code failure;
    // Removing a marker that does not exist is no error, so unplugging twice succeeds.
    std::filesystem::remove(marker, failure);
    if (failure) {
        error = "cannot remove " + marker.string() + ": " + failure.message();
        return false;
    }
    return true;
}

bool SimStore::AppendLog(std::string_view serial, const LoggedRequest& request, std::string& error) const {
    return AcceptSerial(serial, error) &&
           WritePrivateFile(LogFile(serial), FormatLoggedRequest(request) + '\n', true, error);
}

// A serial number names the drive's files: one the simulation does not accept could name a file elsewhere.
bool SimStore::AcceptSerial(std::string_view serial, std::string& error) const {
    if (IsValidSerial(serial)) {
        return true;
    }
    error = '"' + std::string(serial) + "\" is not a serial number of a drive in " + directory_.string();
    return false;
}

}  // namespace sim

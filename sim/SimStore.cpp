#include "sim/SimStore.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>

#include "sim/DriveStateFile.h"

namespace sim {
namespace {

constexpr char kDriveExtension[] = ".drive";
constexpr char kPlugExtension[] = ".plugged";
constexpr char kLogExtension[] = ".log";
constexpr std::string_view kSerialPrefix = "SIM";

}  // namespace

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
    if (!std::filesystem::create_directories(directory_, failure) && failure) {
        error = "cannot create " + directory_.string() + ": " + failure.message();
        return false;
    }
    const DriveState blank = MakeBlankDrive(FreshSerial());
    return Save(blank, error) && SetPlugged(blank.serial, true, error);
}

std::vector<std::string> SimStore::Serials() const {
    std::vector<std::string> serials;
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator(directory_, failure)) {
        const auto& path = entry.path();
        if (path.extension() == kDriveExtension && IsValidSerial(path.stem().string())) {
            serials.push_back(path.stem().string());
        }
    }
    std::sort(serials.begin(), serials.end());
    return serials;
}

bool SimStore::Contains(std::string_view serial) const {
    std::error_code failure;
    return IsValidSerial(serial) && std::filesystem::exists(DriveFile(serial), failure);
}

std::string SimStore::FreshSerial() const {
    unsigned long highest = 0;
    for (const auto& serial : Serials()) {
        unsigned long number = 0;
        const auto digits = std::string_view(serial).substr(std::min(serial.size(), kSerialPrefix.size()));
        const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (serial.starts_with(kSerialPrefix) && failure == std::errc{} && end == digits.data() + digits.size()) {
            highest = std::max(highest, number);
        }
    }
    char serial[32];
    std::snprintf(serial, sizeof serial, "SIM%08lu", highest + 1);
    return serial;
}

bool SimStore::Load(std::string_view serial, DriveState& state, std::string& error) const {
    if (!LoadDriveState(DriveFile(serial), state, error)) {
        return false;
    }
    if (state.serial != serial) {
        error = DriveFile(serial).string() + " holds the drive " + state.serial;
        return false;
    }
    return true;
}

bool SimStore::Save(const DriveState& state, std::string& error) const {
    return SaveDriveState(DriveFile(state.serial), state, error);
}

bool SimStore::IsPlugged(std::string_view serial) const {
    std::error_code failure;
    return std::filesystem::exists(PlugMarker(serial), failure);
}

bool SimStore::SetPlugged(std::string_view serial, bool plugged, std::string& error) const {
    const auto marker = PlugMarker(serial);
    if (plugged) {
        if (!std::ofstream(marker, std::ios::app)) {
            error = "cannot create " + marker.string();
            return false;
        }
        return true;
    }
    std::error_code failure;
    std::filesystem::remove(marker, failure);
    if (failure) {
        error = "cannot remove " + marker.string() + ": " + failure.message();
        return false;
    }
    return true;
}

bool SimStore::AppendLog(std::string_view serial, const LoggedRequest& request, std::string& error) const {
    std::ofstream out(LogFile(serial), std::ios::app);
    out << FormatLoggedRequest(request) << '\n';
    if (!out) {
        error = "cannot append to " + LogFile(serial).string();
        return false;
    }
    return true;
}

}  // namespace sim

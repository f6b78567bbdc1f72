// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sim/DriveState.h"
#include "sim/RequestLog.h"

namespace sim {

// A folder of simulated drives: `<serial>.drive` holds a drive's state, `<serial>.plugged` exists while it
// is on the bus, and `<serial>.log` collects its requests, one a line.
class SimStore {
public:
    explicit SimStore(std::filesystem::path directory) : directory_(std::move(directory)) {}

    const std::filesystem::path& Directory() const { return directory_; }
    std::filesystem::path DriveFile(std::string_view serial) const;
    std::filesystem::path PlugMarker(std::string_view serial) const;
    std::filesystem::path LogFile(std::string_view serial) const;

    // Creates the folder with one blank drive, plugged in, when it does not exist yet.
    bool EnsureExists(std::string& error) const;
    // The serial numbers of the drive files, sorted.
    std::vector<std::string> Serials() const;
    bool Contains(std::string_view serial) const;
    // A serial number of the form SIMnnnnnnnn that no drive of the folder has.
    std::string FreshSerial() const;

    bool Load(std::string_view serial, DriveState& state, std::string& error) const;
    bool Save(const DriveState& state, std::string& error) const;
    bool IsPlugged(std::string_view serial) const;
    bool SetPlugged(std::string_view serial, bool plugged, std::string& error) const;
    bool AppendLog(std::string_view serial, const LoggedRequest& request, std::string& error) const;

    // Creates the folder, empty, when it does not exist yet. The folder and its files are the user's alone
    // (modes 0700 and 0600): they hold password blocks and typed keys.
    bool CreateFolder(std::string& error) const;

private:
    bool AcceptSerial(std::string_view serial, std::string& error) const;
    std::filesystem::path File(std::string_view serial, const char* extension) const;

    std::filesystem::path directory_;
};

}  // namespace sim

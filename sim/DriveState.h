// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceRecords.h"
#include "platform/Clock.h"

// Everything a simulated drive remembers between requests, and between runs (DriveStateFile.h writes it).
namespace sim {

using PasswordBlock = std::array<std::uint8_t, 32>;
using AreaEntryBytes = std::array<std::uint8_t, tovak::AreaEntryView::kLength>;
using KeyBytes = std::array<std::uint8_t, tovak::EncryptionBlock::kMaxKeyBytes>;

// 8 GiB of 512-byte sectors.
inline constexpr std::uint64_t kDefaultTotalSectors = 16777216;
// The drive keeps its own small area for the application behind the owner's areas.
inline constexpr std::uint64_t kToolAreaSectors = 40960;
inline constexpr std::size_t kMaxSerialLength = 63;

struct EncryptionInfo {
    bool autoKey = true;
    KeyBytes keyBytes{};  // the typed key; all zero when the drive made its own
    bool keyErased = false;
    friend bool operator==(const EncryptionInfo&, const EncryptionInfo&) = default;
};

struct PasswordInfo {
    std::optional<PasswordBlock> first;
    std::optional<PasswordBlock> second;
    bool secondEnabled = false;
    std::uint8_t trials = 0;  // tries allowed for the second password
    std::uint8_t trialsLeft = 0;
    friend bool operator==(const PasswordInfo&, const PasswordInfo&) = default;
};

// The drive's clock and its two periods. Moments are on the clock that the simulation is given; the drive's
// own UTC clock is that clock plus `offsetSeconds`, so it runs on with it.
struct TimeInfo {
    bool clockValid = true;
    std::int64_t offsetSeconds = 0;
    std::uint32_t erasePeriod = 0;  // seconds, 0 = off
    platform::UnixSeconds eraseCountStart = 0;
    bool eraseExpired = false;
    std::uint16_t idleLockPeriod = 0;  // seconds, 0 = off
    platform::UnixSeconds lastActivity = 0;
    friend bool operator==(const TimeInfo&, const TimeInfo&) = default;
};

struct DriveState {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serial;
    std::uint64_t totalSectors = kDefaultTotalSectors;

    // The layout in force, and one written since that takes effect at the next reconnect.
    std::vector<AreaEntryBytes> areas;
    std::optional<std::vector<AreaEntryBytes>> pendingAreas;

    std::optional<EncryptionInfo> encryption;
    PasswordInfo passwords;
    std::uint8_t securityState = tovak::kStateNotLocked;

    TimeInfo time;
    std::array<std::uint8_t, tovak::kHintDataSize> hint{};
    std::uint32_t mediaNotReadyReads = 0;  // status reads with value 1 that still find the media spinning up

    friend bool operator==(const DriveState&, const DriveState&) = default;
};

// Passwords of a drive that is set up; with a second password the drive allows `trials` tries of it.
struct PasswordSetup {
    PasswordBlock first{};
    std::optional<PasswordBlock> second;
    std::uint8_t trials = 0;
};

// A serial number the simulation accepts: 1 to 63 letters, digits, '-' or '_' (it also names files).
bool IsValidSerial(std::string_view serial);

AreaEntryBytes MakeAreaEntry(std::uint8_t type, std::uint8_t flags, std::uint64_t start, std::uint64_t count);
// The one entry of an undivided drive.
std::vector<AreaEntryBytes> FactoryAreas();
bool IsFactoryLayout(const std::vector<AreaEntryBytes>& areas);
// Index of the first secure entry, if any.
std::optional<std::size_t> SecureAreaIndex(const std::vector<AreaEntryBytes>& areas);

// The locked state that a set-up drive falls back to: 2 with two passwords, else 3.
std::uint8_t LockedState(const PasswordInfo& passwords);

// Presets. `now` is the simulation's current moment: the clock and the counts start there.
DriveState MakeBlankDrive(std::string serial);
DriveState MakeOnePasswordDrive(std::string serial, const PasswordBlock& first, platform::UnixSeconds now);
DriveState MakeTwoPasswordDrive(std::string serial,
                                const PasswordBlock& first,
                                const PasswordBlock& second,
                                std::uint8_t trials,
                                platform::UnixSeconds now);
DriveState MakeUnlockedDrive(std::string serial, const PasswordSetup& passwords, platform::UnixSeconds now);
// Full lock: the erase period ran out and the key is gone.
DriveState MakeKeyLostDrive(std::string serial, const PasswordSetup& passwords, platform::UnixSeconds now);
// What a first setup that stopped after the drive took its areas and its key leaves once the drive has lost
// power: the areas in force, a key made by the drive, no password, no period, state 0.
DriveState MakePartlySetUpDrive(std::string serial, platform::UnixSeconds now);
// Full lock: the drive's clock has no valid time; the key is intact.
DriveState MakeClockInvalidDrive(std::string serial, const PasswordSetup& passwords, platform::UnixSeconds now);

}  // namespace sim

// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/DriveState.h"

#include <algorithm>

#include "BuildConstants.h"

namespace sim {
namespace {

using tovak::AreaEntryView;

// Builds the starting states of simulated drives and the area entries in them. The presets for a
// drive past its factory state go through MakeSetUpDrive, which takes a blank drive and adds three
// areas, a key, passwords and an erase period of 30 days; each preset then overwrites only the
// fields in which it differs. No clock is read here: the moment comes from the caller, so equal
// arguments give equal states.
constexpr std::uint32_t kPresetErasePeriod = 30 * 86400;
// A set-up preset has a normal area, the secure area and the tool area, as a first setup writes them.
constexpr std::uint64_t kPresetNormalSectors = 1024ull << 11;

// The three areas follow one another without a gap and end with the drive. With the default
// 16777216 sectors, the normal area takes 0 to 2097151, the secure area has 14639104 sectors from
// 2097152, and the tool area starts at 16736256.
std::vector<AreaEntryBytes> PresetAreas(std::uint64_t totalSectors) {
    const std::uint8_t committed = AreaEntryView::kFlagDefined | AreaEntryView::kFlagCommit;
    const std::uint64_t secureStart = kPresetNormalSectors;
    // Unsigned arithmetic: `totalSectors` must be more than the other two areas together
    // (2138112), or the count wraps to a huge number.
    const std::uint64_t secureCount = totalSectors - kPresetNormalSectors - kToolAreaSectors;
    return {
        MakeAreaEntry(AreaEntryView::kTypeNormal, committed, 0, kPresetNormalSectors),
        MakeAreaEntry(AreaEntryView::kTypeSecure, committed | AreaEntryView::kFlagSecure, secureStart, secureCount),
        MakeAreaEntry(AreaEntryView::kTypeNormal, committed, secureStart + secureCount, kToolAreaSectors),
    };
}

DriveState MakeSetUpDrive(std::string serial, const PasswordSetup& setup, platform::UnixSeconds now) {
    DriveState state = MakeBlankDrive(std::move(serial));
    state.areas = PresetAreas(state.totalSectors);
    state.encryption = EncryptionInfo{};
    state.passwords.first = setup.first;
    state.passwords.second = setup.second;
    state.passwords.secondEnabled = setup.second.has_value();
    // Without a second password there is nothing to count, so a number of tries given in `setup`
    // is dropped.
    state.passwords.trials = setup.second ? setup.trials : 0;
    state.passwords.trialsLeft = state.passwords.trials;
    // Has to come after `secondEnabled` is set, because LockedState chooses the stage by it.
    state.securityState = LockedState(state.passwords);
    state.time.erasePeriod = kPresetErasePeriod;
    state.time.eraseCountStart = now;
    state.time.lastActivity = now;
    return state;
}

}  // namespace

// The ranges are spelled out so that the locale has no say. Dots and slashes are refused, which
// keeps a serial that names a file from leading into another folder.
bool IsValidSerial(std::string_view serial) {
    const auto allowed = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    };
    return !serial.empty() && serial.size() <= kMaxSerialLength && std::all_of(serial.begin(), serial.end(), allowed);
}

// The array starts as zeros, so bytes that no setter writes are the same in every entry; comparing
// layouts byte by byte depends on that.
AreaEntryBytes MakeAreaEntry(std::uint8_t type, std::uint8_t flags, std::uint64_t start, std::uint64_t count) {
    AreaEntryBytes bytes{};
    AreaEntryView entry(bytes.data());
    entry.SetAreaType(type);
    entry.SetAreaFlags(flags);
    entry.SetStartSector(start);
    entry.SetSectorCount(count);
    return bytes;
}

std::vector<AreaEntryBytes> FactoryAreas() {
    return {MakeAreaEntry(AreaEntryView::kTypeNormal, AreaEntryView::kFlagDefined, 0, AreaEntryView::kAllSectors)};
}

bool IsFactoryLayout(const std::vector<AreaEntryBytes>& areas) {
    return areas == FactoryAreas();
}

// Goes by the type in the entry's first byte, not by the secure flag. In a preset layout the
// answer is 1.
std::optional<std::size_t> SecureAreaIndex(const std::vector<AreaEntryBytes>& areas) {
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (areas[i][0] == AreaEntryView::kTypeSecure) {
            return i;
        }
    }
    return std::nullopt;
}

// Only `secondEnabled` counts: a second password that is stored but not enabled does not add a
// stage.
std::uint8_t LockedState(const PasswordInfo& passwords) {
    return passwords.secondEnabled ? tovak::kStateLockedFirstStage : tovak::kStateLockedFinalStage;
}

DriveState MakeBlankDrive(std::string serial) {
    DriveState state;
    state.vendorId = build::kVendorId;
    state.productId = build::kProductId;
    state.serial = std::move(serial);
    state.areas = FactoryAreas();
    return state;
}

DriveState MakeOnePasswordDrive(std::string serial, const PasswordBlock& first, platform::UnixSeconds now) {
    return MakeSetUpDrive(std::move(serial), PasswordSetup{first, std::nullopt, 0}, now);
}

DriveState MakeTwoPasswordDrive(std::string serial,
                                const PasswordBlock& first,
                                const PasswordBlock& second,
                                std::uint8_t trials,
                                platform::UnixSeconds now) {
    return MakeSetUpDrive(std::move(serial), PasswordSetup{first, second, trials}, now);
}

DriveState MakeUnlockedDrive(std::string serial, const PasswordSetup& passwords, platform::UnixSeconds now) {
    DriveState state = MakeSetUpDrive(std::move(serial), passwords, now);
    state.securityState = tovak::kStateUnlocked;
    return state;
}

DriveState MakeKeyLostDrive(std::string serial, const PasswordSetup& passwords, platform::UnixSeconds now) {
    DriveState state = MakeSetUpDrive(std::move(serial), passwords, now);
    state.securityState = tovak::kStateFullLock;
    // The encryption information stays, marked as erased, because a state file in full lock is
    // refused without it.
    state.encryption->keyErased = true;
    state.time.eraseExpired = true;
    // Puts the start of the count one whole period back, so the period ends exactly at `now`: with
    // `now` at 3000000 the count starts at 408000.
    state.time.eraseCountStart = now - state.time.erasePeriod;
    return state;
}

DriveState MakePartlySetUpDrive(std::string serial, platform::UnixSeconds now) {
    DriveState state = MakeSetUpDrive(std::move(serial), PasswordSetup{}, now);
    // MakeSetUpDrive needs a first password and stores the empty setup's block as one; this takes
    // it out again, together with the locked state below.
    state.passwords = PasswordInfo{};
    state.securityState = tovak::kStateNotLocked;
    state.time.erasePeriod = 0;
    return state;
}

DriveState MakeClockInvalidDrive(std::string serial, const PasswordSetup& passwords, platform::UnixSeconds now) {
    DriveState state = MakeSetUpDrive(std::move(serial), passwords, now);
    state.securityState = tovak::kStateFullLock;
    state.time.clockValid = false;
    return state;
}

}  // namespace sim

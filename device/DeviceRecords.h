// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The records that travel in the data stages of the drive's commands. Each record is the plain byte array
// that the drive sends or receives; its named fields are read and written big-endian where they are used,
// so a record never holds a converted copy.

namespace tovak {

inline std::uint16_t ReadBigEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}
inline std::uint32_t ReadBigEndian32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}
inline std::uint64_t ReadBigEndian64(const std::uint8_t* bytes) {
    return (std::uint64_t{ReadBigEndian32(bytes)} << 32) | ReadBigEndian32(bytes + 4);
}
inline void WriteBigEndian16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value >> 8);
    bytes[1] = static_cast<std::uint8_t>(value);
}
inline void WriteBigEndian32(std::uint8_t* bytes, std::uint32_t value) {
    WriteBigEndian16(bytes, static_cast<std::uint16_t>(value >> 16));
    WriteBigEndian16(bytes + 2, static_cast<std::uint16_t>(value));
}
inline void WriteBigEndian64(std::uint8_t* bytes, std::uint64_t value) {
    WriteBigEndian32(bytes, static_cast<std::uint32_t>(value >> 32));
    WriteBigEndian32(bytes + 4, static_cast<std::uint32_t>(value));
}

// Security states as the drive reports them.
enum SecurityStateValue : std::uint8_t {
    kStateNotLocked = 0,
    kStateLockedFirstStage = 2,
    kStateLockedFinalStage = 3,
    kStateUnlocked = 4,
    kStateFullLock = 5,
};

// Status record, read with the device-status command.
struct DeviceStatusRecord {
    static constexpr std::uint8_t kLength = 36;
    std::array<std::uint8_t, kLength> bytes{};

    std::uint8_t MediaState() const { return bytes[7]; }
    bool MediaReady() const { return MediaState() == 0x80 || MediaState() == 0xFF; }
    std::uint8_t SenseKey() const { return bytes[13]; }
    std::uint8_t SenseCode() const { return bytes[14]; }
    std::uint8_t SenseQualifier() const { return bytes[15]; }
    std::uint8_t SecurityFlags() const { return bytes[33]; }
    std::uint8_t SecurityState() const { return SecurityFlags() & 0x07; }
    bool SecondPasswordEnabled() const { return (SecurityFlags() & 0x40) != 0; }
    bool AutoEncryptionKey() const { return (SecurityFlags() & 0x80) != 0; }
    // The drive refused a password at authentication: sense (5 or 2, 74h, 40h).
    bool AuthenticationFailed() const { return (SenseKey() == 5 || SenseKey() == 2) && PasswordRefused(); }
    // The drive refused a password-setting block for its current password: only an illegal request (5, 74h,
    // 40h) says so; with another sense key the same code is some other failure.
    bool CurrentPasswordRefused() const { return SenseKey() == 5 && PasswordRefused(); }

private:
    bool PasswordRefused() const { return SenseCode() == 0x74 && SenseQualifier() == 0x40; }
};

// Time-status record, read with the time-status command.
struct TimeStatusRecord {
    static constexpr std::uint16_t kLength = 28;
    std::array<std::uint8_t, kLength> bytes{};

    std::uint8_t TimeFlags() const { return bytes[0]; }
    bool ClockInvalid() const { return (TimeFlags() & 0x40) != 0; }
    bool EraseExpired() const { return (TimeFlags() & 0x80) != 0; }
    std::uint16_t ClockYear() const { return ReadBigEndian16(&bytes[2]); }
    std::uint8_t ClockMonth() const { return bytes[4]; }
    std::uint8_t ClockDay() const { return bytes[5]; }
    std::uint8_t ClockHour() const { return bytes[6]; }
    std::uint8_t ClockMinute() const { return bytes[7]; }
    std::uint8_t ClockSecond() const { return bytes[8]; }
    std::uint32_t EraseElapsed() const { return ReadBigEndian32(&bytes[18]); }
    std::uint32_t ErasePeriod() const { return ReadBigEndian32(&bytes[22]); }
    std::uint16_t IdleLockPeriod() const { return ReadBigEndian16(&bytes[26]); }
    // Seconds left before auto-clear; 0 once the counted time has reached the period.
    std::uint32_t RemainingSeconds() const {
        return EraseElapsed() > ErasePeriod() ? 0 : ErasePeriod() - EraseElapsed();
    }
};

// Clock block, sent with the set-current-time command: the UTC calendar fields of a moment.
struct ClockBlock {
    static constexpr std::uint16_t kLength = 7;
    std::array<std::uint8_t, kLength> bytes{};

    static ClockBlock FromFields(int year, int month, int day, int hour, int minute, int second) {
        ClockBlock block;
        WriteBigEndian16(&block.bytes[0], static_cast<std::uint16_t>(year));
        block.bytes[2] = static_cast<std::uint8_t>(month);
        block.bytes[3] = static_cast<std::uint8_t>(day);
        block.bytes[4] = static_cast<std::uint8_t>(hour);
        block.bytes[5] = static_cast<std::uint8_t>(minute);
        block.bytes[6] = static_cast<std::uint8_t>(second);
        return block;
    }
};

// One 20-byte entry of the area table, viewed in place.
class AreaEntryView {
public:
    static constexpr std::size_t kLength = 20;
    static constexpr std::uint8_t kTypeSecure = 0x40;
    static constexpr std::uint8_t kTypeNormal = 0x00;
    static constexpr std::uint8_t kFlagDefined = 0x01;
    static constexpr std::uint8_t kFlagCommit = 0x40;
    static constexpr std::uint8_t kFlagSecure = 0x80;
    static constexpr std::uint64_t kAllSectors = 0xFFFFFFFFFFFFFFFFull;

    explicit AreaEntryView(std::uint8_t* entry) : entry_(entry) {}

    std::uint8_t AreaType() const { return entry_[0]; }
    std::uint8_t AreaFlags() const { return entry_[1]; }
    std::uint64_t StartSector() const { return ReadBigEndian64(&entry_[4]); }
    std::uint64_t SectorCount() const { return ReadBigEndian64(&entry_[12]); }
    bool IsUndivided() const { return SectorCount() == kAllSectors; }

    void SetAreaType(std::uint8_t type) { entry_[0] = type; }
    void SetAreaFlags(std::uint8_t flags) { entry_[1] = flags; }
    void SetStartSector(std::uint64_t sector) { WriteBigEndian64(&entry_[4], sector); }
    void SetSectorCount(std::uint64_t count) { WriteBigEndian64(&entry_[12], count); }

private:
    std::uint8_t* entry_;
};

// Area table, read whole with the get-area-infos command.
struct AreaInfosRecord {
    static constexpr std::uint32_t kLength = 256;
    static constexpr std::size_t kHeaderLength = 12;
    // 12 + 12 x 20 = 252: no more entries fit in the table.
    static constexpr std::uint16_t kMaxEntries = (kLength - kHeaderLength) / AreaEntryView::kLength;
    std::array<std::uint8_t, kLength> bytes{};

    std::uint16_t DataLength() const { return ReadBigEndian16(&bytes[0]); }
    std::uint8_t AreaCount() const { return bytes[3]; }
    std::uint64_t TotalSectors() const { return ReadBigEndian64(&bytes[4]); }
    // Entries as counted from DataLength, in 16-bit arithmetic, never more than fit in the table.
    std::uint16_t EntryCount() const {
        const auto counted = static_cast<std::uint16_t>(static_cast<std::uint16_t>(DataLength() + 2 - 12) / 20);
        return counted < kMaxEntries ? counted : kMaxEntries;
    }
    AreaEntryView Entry(std::size_t index) {
        return AreaEntryView(&bytes[kHeaderLength + AreaEntryView::kLength * index]);
    }
    const AreaEntryView Entry(std::size_t index) const {
        return AreaEntryView(const_cast<std::uint8_t*>(&bytes[kHeaderLength + AreaEntryView::kLength * index]));
    }
    std::uint8_t* Entries() { return &bytes[kHeaderLength]; }

    void SetDataLengthLowByte(std::uint8_t low) { bytes[1] = low; }
    void SetAreaCount(std::uint8_t count) { bytes[3] = count; }
    void SetTotalSectors(std::uint64_t sectors) { WriteBigEndian64(&bytes[4], sectors); }
};

// Password-setting block, sent with the set-auth-info command.
struct PasswordSettingBlock {
    static constexpr std::uint16_t kShortLength = 72;
    static constexpr std::uint16_t kLongLength = 104;
    static constexpr std::size_t kDigestLength = 32;
    std::array<std::uint8_t, kLongLength> bytes{};

    void SetAuthFlags(std::uint8_t flags) {
        bytes[0] = flags & 0x0F;
        bytes[2] = 1;
    }
    void SetTrialCount(std::uint8_t trials) { bytes[4] = trials; }
    // Digest n (1 to 3) at offset 8 + 32 x (n - 1).
    void SetDigest(int number, const std::uint8_t* digest) {
        const auto offset = 8 + kDigestLength * static_cast<std::size_t>(number - 1);
        for (std::size_t i = 0; i < kDigestLength; ++i) {
            bytes[offset + i] = digest[i];
        }
    }
};

// Encryption block, sent with the set-encryption-info command.
struct EncryptionBlock {
    static constexpr std::uint16_t kLength = 72;
    static constexpr std::size_t kKeyOffset = 8;
    static constexpr std::size_t kMaxKeyBytes = 64;
    static constexpr std::uint8_t kModeValue = 0x03;
    static constexpr std::uint8_t kAutoKeyBit = 0x80;
    std::array<std::uint8_t, kLength> bytes{};
};

// Authenticate payload, sent with the authenticate command.
struct AuthenticatePayload {
    static constexpr std::uint16_t kLength = 34;
    std::array<std::uint8_t, kLength> bytes{};

    static AuthenticatePayload Make(bool firstStage, const std::uint8_t* digest) {
        AuthenticatePayload payload;
        payload.bytes[0] = firstStage ? 1 : 0;
        for (std::size_t i = 0; i < 32; ++i) {
            payload.bytes[2 + i] = digest[i];
        }
        return payload;
    }
};

// The one hint byte that the application keeps on the drive.
inline constexpr std::uint16_t kHintFlagsOffset = 4095;
inline constexpr std::uint8_t kHintShowRemainingTime = 0x01;
inline constexpr std::size_t kHintDataSize = 4096;

}  // namespace tovak

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "device/DeviceRecords.h"
#include "device/UsbDiscovery.h"

namespace {

using namespace tovak;

TEST(DeviceRecords, StatusFlagsComeFromByte33) {
    DeviceStatusRecord status;
    // 0xC4 is 1100 0100 in binary: bits 7 and 6 are set, and the low three bits give 4.
    status.bytes[33] = 0xC4;
    EXPECT_EQ(status.SecurityState(), 4);
    EXPECT_TRUE(status.SecondPasswordEnabled());
    EXPECT_TRUE(status.AutoEncryptionKey());
    // The same record is changed in place, which shows that the getters read the byte on each call
    // and keep no earlier result. In 0x42, bit 7 is clear and the low bits give 2.
    status.bytes[33] = 0x42;
    EXPECT_EQ(status.SecurityState(), 2);
    EXPECT_FALSE(status.AutoEncryptionKey());
}

// Byte 33: bits 0-2 the security state, bits 3-5 ignored, bit 6 the second password, bit 7 the automatic key.
TEST(DeviceRecords, SecurityFlagsTakeOnlyTheirOwnBits) {
    // The rows set each group of bits alone and then together. In 0x3B, 0011 1011, bits 3-5 are
    // dropped and the state is 3, not 59.
    const struct {
        std::uint8_t flags;
        std::uint8_t state;
        bool secondPassword;
        bool autoKey;
    } cases[] = {
        {0x00, 0, false, false},
        {0x07, 7, false, false},
        {0x38, 0, false, false},
        {0x3B, 3, false, false},
        {0x40, 0, true, false},
        {0x80, 0, false, true},
        {0xFF, 7, true, true},
        {0xC5, 5, true, true},
    };
    for (const auto& c : cases) {
        DeviceStatusRecord status;
        status.bytes.fill(0xA5);  // bytes the record does not name must not count
        status.bytes[33] = c.flags;
        EXPECT_EQ(status.SecurityState(), c.state) << int{c.flags};
        EXPECT_EQ(status.SecondPasswordEnabled(), c.secondPassword) << int{c.flags};
        EXPECT_EQ(status.AutoEncryptionKey(), c.autoKey) << int{c.flags};
    }
}

TEST(DeviceRecords, SenseBytesAreBytes13To15) {
    DeviceStatusRecord status;
    // Every byte holds its own index, so the value a getter returns is the offset it reads.
    for (std::size_t i = 0; i < status.bytes.size(); ++i) {
        status.bytes[i] = static_cast<std::uint8_t>(i);
    }
    EXPECT_EQ(status.MediaState(), 7);
    EXPECT_EQ(status.SenseKey(), 13);
    EXPECT_EQ(status.SenseCode(), 14);
    EXPECT_EQ(status.SenseQualifier(), 15);
    EXPECT_EQ(status.SecurityFlags(), 33);
}

// Byte 0 of the time status: bit 6 an invalid clock, bit 7 an expired erase period, bits 0-5 ignored.
TEST(DeviceRecords, TimeFlagsTakeOnlyTheirOwnBits) {
    const struct {
        std::uint8_t flags;
        bool clockInvalid;
        bool eraseExpired;
    } cases[] = {
        {0x00, false, false}, {0x3F, false, false}, {0x40, true, false}, {0x80, false, true}, {0xFF, true, true}};
    for (const auto& c : cases) {
        TimeStatusRecord record;
        record.bytes.fill(0xA5);
        record.bytes[0] = c.flags;
        EXPECT_EQ(record.ClockInvalid(), c.clockInvalid) << int{c.flags};
        EXPECT_EQ(record.EraseExpired(), c.eraseExpired) << int{c.flags};
    }
}

TEST(DeviceRecords, OnlyTheTwoAuthenticationSensesMeanAWrongPassword) {
    // Key, code and qualifier must all fit: keys 5 and 2 are both accepted, but only with 0x74 and
    // 0x40. The other rows break the match in the qualifier, in the key, and in code and qualifier
    // together.
    struct Case {
        std::uint8_t key, code, qualifier;
        bool wrongPassword;
    } cases[] = {{5, 0x74, 0x40, true},
                 {2, 0x74, 0x40, true},
                 {5, 0x74, 0x00, false},
                 {3, 0x74, 0x40, false},
                 {5, 0x24, 0x00, false}};
    for (const auto& c : cases) {
        DeviceStatusRecord status;
        status.bytes[13] = c.key;
        status.bytes[14] = c.code;
        status.bytes[15] = c.qualifier;
        EXPECT_EQ(status.AuthenticationFailed(), c.wrongPassword) << int(c.key) << "/" << int(c.code);
    }
}

TEST(DeviceRecords, TimeStatusFieldsAreBigEndian) {
    TimeStatusRecord record;
    // The year is in bytes 2-3, the elapsed time in 18-21, the erase period in 22-25 and the idle
    // lock period in 26-27. For example, 00 01 51 80 is 86400 and 0E 10 is 3600; read low byte
    // first, they would give quite different numbers.
    const std::uint8_t bytes[] = {0xC0, 0, 0x07, 0xEA, 12, 31, 23, 30,  5, 0,    0,    0,    0,    0,
                                  0,    0, 0,    0,    0,  0,  0,  100, 0, 0x01, 0x51, 0x80, 0x0E, 0x10};
    std::copy(std::begin(bytes), std::end(bytes), record.bytes.begin());
    EXPECT_TRUE(record.ClockInvalid());
    EXPECT_TRUE(record.EraseExpired());
    EXPECT_EQ(record.ClockYear(), 2026);
    EXPECT_EQ(record.ClockMonth(), 12);
    EXPECT_EQ(record.ClockDay(), 31);
    EXPECT_EQ(record.ClockHour(), 23);
    EXPECT_EQ(record.ClockMinute(), 30);
    EXPECT_EQ(record.ClockSecond(), 5);
    EXPECT_EQ(record.EraseElapsed(), 100u);
    EXPECT_EQ(record.ErasePeriod(), 86400u);
    EXPECT_EQ(record.IdleLockPeriod(), 3600u);
}

TEST(DeviceRecords, RemainingTimeNeverWraps) {
    TimeStatusRecord record;
    // With 100 seconds elapsed of a period of 60, a plain unsigned subtraction would give
    // 4294967256, a drive with over a century left. The result must stop at 0.
    WriteBigEndian32(&record.bytes[18], 100);
    WriteBigEndian32(&record.bytes[22], 60);
    EXPECT_EQ(record.RemainingSeconds(), 0u);
    WriteBigEndian32(&record.bytes[18], 40);
    EXPECT_EQ(record.RemainingSeconds(), 20u);
}

TEST(DeviceRecords, ClockBlockIsTheYearHighByteFirstThenOneByteAField) {
    const auto block = ClockBlock::FromFields(2026, 3, 5, 14, 7, 9);
    const std::array<std::uint8_t, 7> expected = {0x07, 0xEA, 0x03, 0x05, 0x0E, 0x07, 0x09};
    EXPECT_EQ(block.bytes, expected);
}

TEST(DeviceRecords, AreaEntriesAreCountedFromDataLengthAndNeverPastTheTable) {
    // The count is (length - 10) / 20, limited to 12. A length of 0x0FFF gives 204 before the
    // limit, and 5 wraps to 65531, which gives 3276; both end at 12, so a loop over the entries
    // stays inside the table.
    struct Case {
        std::uint16_t dataLength;
        std::uint16_t entries;
    } cases[] = {
        {70, 3},  // 10 + 20 x 3
        {10, 0},
        {250, 12},     // the most that fit
        {0x0FFF, 12},  // claims far more than fit
        {5, 12},       // below 10 wraps in 16-bit arithmetic: bounded all the same
    };
    for (const auto& c : cases) {
        AreaInfosRecord table;
        WriteBigEndian16(&table.bytes[0], c.dataLength);
        EXPECT_EQ(table.EntryCount(), c.entries) << c.dataLength;
    }
}

TEST(DeviceRecords, AreaEntryFieldsRoundTrip) {
    AreaInfosRecord table;
    // An entry is a view on the table's bytes, not a copy: what is set through it is read back
    // below from the table and from a second view. Entry 1 starts at byte 12 + 20 = 32.
    auto entry = table.Entry(1);
    entry.SetAreaType(AreaEntryView::kTypeSecure);
    entry.SetAreaFlags(0xC1);
    entry.SetStartSector(100ull << 11);
    entry.SetSectorCount(AreaEntryView::kAllSectors);
    EXPECT_EQ(table.bytes[12 + 20], 0x40);
    EXPECT_EQ(table.bytes[12 + 20 + 1], 0xC1);
    EXPECT_EQ(table.bytes[12 + 20 + 4 + 5], 0x03);  // 204800 = 0x32000, big-endian
    EXPECT_EQ(table.Entry(1).StartSector(), 204800u);
    EXPECT_TRUE(table.Entry(1).IsUndivided());
    // Writing all ones to entry 1 must not spill into the entry before it.
    EXPECT_FALSE(table.Entry(0).IsUndivided());
}

TEST(DeviceRecords, AreaTableHeaderFieldsSitWhereTheDriveHasThem) {
    AreaInfosRecord table;
    // The fill makes any byte that a setter touches without need visible, such as byte 2 or the
    // high byte of the length. Setting only the low byte therefore gives 0xA546, not 0x0046.
    table.bytes.fill(0xA5);
    table.SetDataLengthLowByte(0x46);
    table.SetAreaCount(3);
    table.SetTotalSectors(0x0102030405060708ull);
    EXPECT_EQ(table.bytes[0], 0xA5) << "the high byte of the length is left as read";
    EXPECT_EQ(table.DataLength(), 0xA546);
    EXPECT_EQ(table.bytes[2], 0xA5);
    EXPECT_EQ(table.AreaCount(), 3);
    EXPECT_EQ(table.bytes[3], 3);
    const std::array<std::uint8_t, 8> sectors = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(std::equal(sectors.begin(), sectors.end(), table.bytes.begin() + 4));
    EXPECT_EQ(table.TotalSectors(), 0x0102030405060708ull);
    EXPECT_EQ(table.Entries(), &table.bytes[12]);
}

TEST(DeviceRecords, AreaEntryFieldsSitWhereTheDriveHasThem) {
    AreaInfosRecord table;
    auto entry = table.Entry(2);
    entry.SetAreaType(0x40);
    entry.SetAreaFlags(0xC1);
    // All sixteen bytes of the two numbers differ, so a swapped byte or an exchange of start and
    // count cannot go unnoticed. Bytes 2 and 3 of the entry have no setter here and must stay
    // zero.
    entry.SetStartSector(0x1112131415161718ull);
    entry.SetSectorCount(0x2122232425262728ull);
    const std::uint8_t expected[20] = {0x40, 0xC1, 0,    0,    0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
                                       0x17, 0x18, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), table.bytes.begin() + 12 + 40));
    EXPECT_EQ(table.Entry(2).SectorCount(), 0x2122232425262728ull);
}

// Only a count of all ones marks an undivided drive, not either half alone.
TEST(DeviceRecords, OnlyAllOnesIsUndivided) {
    const struct {
        std::uint64_t count;
        bool undivided;
    } cases[] = {{0xFFFFFFFFFFFFFFFFull, true},
                 {0x00000000FFFFFFFFull, false},
                 {0xFFFFFFFF00000000ull, false},
                 {0xFFFFFFFFFFFFFFFEull, false},
                 {0, false}};
    for (const auto& c : cases) {
        AreaInfosRecord table;
        table.Entry(0).SetSectorCount(c.count);
        EXPECT_EQ(table.Entry(0).IsUndivided(), c.undivided) << std::hex << c.count;
    }
}

// The wire values of the flags and types the application writes and reads.
TEST(DeviceRecords, AreaFlagsAndTypesAreTheDrivesBits) {
    // These are literal numbers on purpose: the constants go to the drive as they are, so changing
    // one changes the protocol. Each flag is a single bit, so they combine by OR: 0x80 | 0x40 |
    // 0x01 = 0xC1.
    EXPECT_EQ(AreaEntryView::kFlagDefined, 0x01);
    EXPECT_EQ(AreaEntryView::kFlagCommit, 0x40);
    EXPECT_EQ(AreaEntryView::kFlagSecure, 0x80);
    EXPECT_EQ(AreaEntryView::kTypeSecure, 0x40);
    EXPECT_EQ(AreaEntryView::kTypeNormal, 0x00);
    EXPECT_EQ(EncryptionBlock::kModeValue, 0x03);
    EXPECT_EQ(EncryptionBlock::kAutoKeyBit, 0x80);
    EXPECT_EQ(EncryptionBlock::kKeyOffset, 8u);
}

// Flags keep bits 0-3 only, byte 2 is always 1, the trials go in byte 4 and the digests at 8, 40 and 72.
TEST(DeviceRecords, PasswordSettingBlockFields) {
    PasswordSettingBlock block;
    std::uint8_t digests[3][32];
    for (int n = 0; n < 3; ++n) {
        std::fill(std::begin(digests[n]), std::end(digests[n]), static_cast<std::uint8_t>(0x10 * (n + 1)));
        // Digests are numbered from 1, so number 1 lands at byte 8, 2 at 40 and 3 at 72. Each has
        // its own fill, 0x10, 0x20 or 0x30, so one in the wrong place is noticed.
        block.SetDigest(n + 1, digests[n]);
    }
    // 0xFB loses its high half and is stored as 0x0B, whereas the trial count 0x85 below is stored
    // whole.
    block.SetAuthFlags(0xFB);
    block.SetTrialCount(0x85);
    const std::uint8_t header[8] = {0x0B, 0, 1, 0, 0x85, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(header), std::end(header), block.bytes.begin()));
    for (int n = 0; n < 3; ++n) {
        const auto offset = static_cast<std::ptrdiff_t>(8 + 32 * n);
        EXPECT_TRUE(std::equal(std::begin(digests[n]), std::end(digests[n]), block.bytes.begin() + offset)) << n;
    }
}

TEST(SerialNumberDescriptor, TakesTheLowByteOfEachCodeUnit) {
    // The first byte is the descriptor's length, 2 header bytes + 2 x 12 characters = 26, and the
    // second is the type, 3 for a string.
    std::uint8_t descriptor[128] = {26, 3};
    const std::string serial = "TVK000123456";
    for (std::size_t i = 0; i < serial.size(); ++i) {
        descriptor[2 + 2 * i] = static_cast<std::uint8_t>(serial[i]);
        descriptor[3 + 2 * i] = 0x30;  // a high byte that must be dropped
    }
    EXPECT_EQ(SerialFromStringDescriptor(descriptor, sizeof descriptor), serial);
}

TEST(SerialNumberDescriptor, IsBoundedByWhatWasReceivedAndBy63Characters) {
    std::uint8_t descriptor[128];
    std::fill(std::begin(descriptor), std::end(descriptor), 'A');
    descriptor[0] = 255;  // claims more than the 128 bytes received
    descriptor[1] = 3;
    // The smaller of the claimed and the received length counts: (128 - 2) / 2 = 63 characters
    // here, and (10 - 2) / 2 = 4 in the next check.
    EXPECT_EQ(SerialFromStringDescriptor(descriptor, sizeof descriptor), std::string(63, 'A'));
    EXPECT_EQ(SerialFromStringDescriptor(descriptor, 10), std::string(4, 'A'));
}

TEST(SerialNumberDescriptor, EmptyOrShortDescriptorsGiveAnEmptySerial) {
    std::uint8_t zero[128] = {};
    EXPECT_EQ(SerialFromStringDescriptor(zero, sizeof zero), "");
    // A length of 1 is less than the two header bytes, so taking the header off must not wrap
    // round to a huge count; the 'X' behind it is not read as text.
    std::uint8_t tiny[128] = {1, 3, 'X', 0};
    EXPECT_EQ(SerialFromStringDescriptor(tiny, sizeof tiny), "");
    // The length allows four characters, but the text ends at the first zero, so the 'B' after it
    // is dropped.
    std::uint8_t stopsAtZero[128] = {10, 3, 'A', 0, 0, 0, 'B', 0};
    EXPECT_EQ(SerialFromStringDescriptor(stopsAtZero, sizeof stopsAtZero), "A");
}

}  // namespace

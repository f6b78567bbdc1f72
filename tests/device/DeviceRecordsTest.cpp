#include <gtest/gtest.h>

#include "device/DeviceRecords.h"
#include "device/UsbDiscovery.h"

namespace {

using namespace tovak;

TEST(DeviceRecords, StatusFlagsComeFromByte33) {
    DeviceStatusRecord status;
    status.bytes[33] = 0xC4;
    EXPECT_EQ(status.SecurityState(), 4);
    EXPECT_TRUE(status.SecondPasswordEnabled());
    EXPECT_TRUE(status.AutoEncryptionKey());
    status.bytes[33] = 0x42;
    EXPECT_EQ(status.SecurityState(), 2);
    EXPECT_FALSE(status.AutoEncryptionKey());
}

TEST(DeviceRecords, OnlyTheTwoAuthenticationSensesMeanAWrongPassword) {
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
    const std::uint8_t bytes[] = {0xC0, 0, 0x07, 0xEA, 12, 31, 23, 30,  5, 0,    0,    0,    0,    0,
                                  0,    0, 0,    0,    0,  0,  0,  100, 0, 0x01, 0x51, 0x80, 0x0E, 0x10};
    std::copy(std::begin(bytes), std::end(bytes), record.bytes.begin());
    EXPECT_TRUE(record.ClockInvalid());
    EXPECT_TRUE(record.EraseExpired());
    EXPECT_EQ(record.ClockYear(), 2026);
    EXPECT_EQ(record.ClockMonth(), 12);
    EXPECT_EQ(record.ClockSecond(), 5);
    EXPECT_EQ(record.EraseElapsed(), 100u);
    EXPECT_EQ(record.ErasePeriod(), 86400u);
    EXPECT_EQ(record.IdleLockPeriod(), 3600u);
}

TEST(DeviceRecords, RemainingTimeNeverWraps) {
    TimeStatusRecord record;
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
    EXPECT_FALSE(table.Entry(0).IsUndivided());
}

TEST(SerialNumberDescriptor, TakesTheLowByteOfEachCodeUnit) {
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
    EXPECT_EQ(SerialFromStringDescriptor(descriptor, sizeof descriptor), std::string(63, 'A'));
    EXPECT_EQ(SerialFromStringDescriptor(descriptor, 10), std::string(4, 'A'));
}

TEST(SerialNumberDescriptor, EmptyOrShortDescriptorsGiveAnEmptySerial) {
    std::uint8_t zero[128] = {};
    EXPECT_EQ(SerialFromStringDescriptor(zero, sizeof zero), "");
    std::uint8_t tiny[128] = {1, 3, 'X', 0};
    EXPECT_EQ(SerialFromStringDescriptor(tiny, sizeof tiny), "");
    std::uint8_t stopsAtZero[128] = {10, 3, 'A', 0, 0, 0, 'B', 0};
    EXPECT_EQ(SerialFromStringDescriptor(stopsAtZero, sizeof stopsAtZero), "A");
}

}  // namespace

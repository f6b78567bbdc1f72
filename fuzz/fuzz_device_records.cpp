// SPDX-License-Identifier: GPL-3.0-or-later
// The records and command replies of a drive that answers anything: every read of the command set, every
// field of the records it fills, and the flows' own readers of them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "device/DeviceRecords.h"
#include "device/TOVAKctrl.h"
#include "device/UsbDiscovery.h"
#include "disk/VolumeRelease.h"
#include "fuzz/FuzzDrive.h"
#include "platform/headless/VirtualClock.h"

namespace {

// Keeps the optimiser from dropping reads whose results are not used.
volatile std::uint64_t g_sink;

// Each call starts with a record of its own, so nothing carries over from an earlier reply. The
// fields are read only when the request reports success; a failed one leaves g_sink as it was.
void ReadStatusRecord(FuzzDrive& drive) {
    tovak::DeviceStatusRecord record;
    if (XDEV07_GetDeviceStatus(&drive, record.bytes.data(), record.kLength, 0) == platform::kStatusSuccess) {
        g_sink = record.MediaReady() + record.SecurityState() + record.SecondPasswordEnabled() +
                 record.AutoEncryptionKey() + record.AuthenticationFailed();
    }
}

void ReadTimeStatusRecord(FuzzDrive& drive) {
    tovak::TimeStatusRecord record;
    if (XDEV07_TOVAK_GetTimeStatus(&drive, record.bytes.data(), record.kLength, 0) == platform::kStatusSuccess) {
        g_sink = record.ClockInvalid() + record.EraseExpired() + record.ClockYear() + record.ClockMonth() +
                 record.ClockDay() + record.ClockHour() + record.ClockMinute() + record.ClockSecond() +
                 record.RemainingSeconds() + record.IdleLockPeriod();
    }
}

void ReadAreaTable(FuzzDrive& drive) {
    tovak::AreaInfosRecord table;
    if (XDEV07_GetAreaInfos(&drive, table.bytes.data(), table.kLength) != platform::kStatusSuccess) {
        return;
    }
    std::uint64_t sum = table.TotalSectors() + table.AreaCount();
    // The loop is bounded by EntryCount(), not by the AreaCount() value that went into the sum
    // above.
    for (std::size_t i = 0; i < table.EntryCount(); ++i) {
        const auto entry = table.Entry(i);
        sum += entry.AreaType() + entry.AreaFlags() + entry.StartSector() + entry.SectorCount() + entry.IsUndivided();
    }
    // FindSecureAreaDiskNumber leaves the number alone when the table has no secure area, so it
    // needs a defined value beforehand.
    std::int32_t diskNumber = 0;
    disk::FindSecureAreaDiskNumber(table, diskNumber);
    g_sink = sum + static_cast<std::uint64_t>(diskNumber);
}

void ReadHintByte(FuzzDrive& drive) {
    std::uint8_t hint = 0;
    if (XDEV07_TOVAK_ReadHintData(&drive, tovak::kHintFlagsOffset, &hint, 1, 0) == platform::kStatusSuccess) {
        g_sink = hint & tovak::kHintShowRemainingTime;
    }
}

void ReadSerialNumber(FuzzDrive& drive) {
    // A USB descriptor gives its own length in one byte, so 255 bytes hold the longest one
    // possible.
    std::uint8_t descriptor[255] = {};
    std::uint16_t received = 0;
    if (USB_GetSerialNumberString(&drive, drive.SerialNumberStringIndex(), descriptor, sizeof descriptor, &received) ==
        platform::kStatusSuccess) {
        // The parser is given the received count rather than the buffer size, so the unfilled tail
        // is not offered to it as part of the descriptor.
        g_sink = SerialFromStringDescriptor(descriptor, received).size();
    }
}

void WaitForMedia(FuzzDrive& drive) {
    platform::VirtualClock clock;
    g_sink = static_cast<std::uint64_t>(disk::WaitForMediaReady(&drive, clock).outcome);
}

}  // namespace

// One provider both picks the reader and supplies the drive's answers, so a given input replays
// the same calls with the same replies.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    FuzzDrive drive(input);
    void (*const readers[])(FuzzDrive&) = {
        ReadStatusRecord, ReadTimeStatusRecord, ReadAreaTable, ReadHintByte, ReadSerialNumber, WaitForMedia};
    // Picking a reader uses up at least one byte, so the loop ends even when the reader itself
    // takes none.
    while (input.remaining_bytes() > 0) {
        input.PickValueInArray(readers)(drive);
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The drive's vendor command set: one control request per function.
#include "device/TOVAKctrl.h"

#include <algorithm>

#include "BuildConstants.h"
#include "device/DeviceRecords.h"

namespace {

using platform::ControlSetup;
using namespace tovak;

// Any nonzero flag becomes exactly 1, so a caller passing 0xFF for true cannot set further bits of
// the request's value field.
std::uint16_t OneFlag(std::uint8_t flag) {
    return flag != 0 ? 1 : 0;
}

// flagA lands in bit 1 and flagB in bit 0: (1, 0) gives 2, (0, 5) gives 1 and (1, 1) gives 3. Both
// parameters have the same type, so swapped arguments compile and send a different order to the
// drive.
std::uint16_t TwoFlags(std::uint8_t flagA, std::uint8_t flagB) {
    return static_cast<std::uint16_t>((flagA != 0 ? 2 : 0) | (flagB != 0 ? 1 : 0));
}

// The upper half is dropped without notice. Unless it travels separately through High16, the
// caller has to keep the value at 65535 or below.
std::uint16_t Low16(std::uint32_t value) {
    return static_cast<std::uint16_t>(value & 0xFFFFu);
}
std::uint16_t High16(std::uint32_t value) {
    return static_cast<std::uint16_t>(value >> 16);
}

platform::ControlResult Send(TovakDevice* device,
                             std::uint8_t requestType,
                             std::uint8_t request,
                             std::uint16_t value,
                             std::uint16_t index,
                             std::uint16_t length,
                             const std::uint8_t* data,
                             platform::RequestTimeout timeout) {
    // No current drive is the same to the caller as a drive that has gone.
    if (device == nullptr) {
        // The zero count matters as well as the status: AreaTableBytesNeeded then leaves the
        // caller's buffer unread.
        return {platform::kStatusNoDevice, 0};
    }
    // The fields follow the order of the USB setup packet. Value, index and length are all 16 bits
    // wide, so the compiler does not notice if two of them change places.
    ControlSetup setup{requestType, request, value, index, length};
    // Host-to-device data stages are only read by the transport; the interface takes one buffer type.
    return device->ControlRequest(setup, length == 0 ? nullptr : const_cast<std::uint8_t*>(data), timeout);
}

// For host-to-device requests, where the transport's status alone decides and the transferred
// count is ignored.
RequestStatus Status(const platform::ControlResult& result) {
    return result.status;
}

// A read that succeeded with fewer than `needed` bytes failed: the rest of the buffer is not the drive's.
RequestStatus ReadStatus(const platform::ControlResult& result, std::uint32_t needed) {
    // The transport's own error goes first, so a timeout or a missing drive is not reported as a
    // short read.
    if (result.status != platform::kStatusSuccess) {
        return result.status;
    }
    return result.transferred < needed ? platform::kStatusShortRead : platform::kStatusSuccess;
}

// Reads that fill a whole record.
RequestStatus ReadRecord(TovakDevice* device,
                         std::uint8_t request,
                         std::uint16_t value,
                         std::uint16_t index,
                         std::uint16_t length,
                         std::uint8_t* buffer) {
    // The same length is both asked for and required, so this suits records of fixed size. A reply
    // that may properly be shorter needs its own check, as in XDEV07_GetAreaInfos.
    return ReadStatus(Send(device, kRequestTypeIn, request, value, index, length, buffer, kReadTimeout), length);
}

// The area table is complete with its header and the entries that its length field counts; the drive need not
// send the unused end of the 256 bytes.
std::uint32_t AreaTableBytesNeeded(const std::uint8_t* table, std::uint16_t received, std::uint16_t asked) {
    constexpr std::uint32_t kLengthField = 2;
    // The length field does not count its own two bytes: a field of 34 means 36 bytes in all. With
    // fewer than two bytes received the field cannot be read, so the full size asked for is
    // required. The sum is made in 32 bits, so a field of 0xFFFF does not wrap round to a small
    // number.
    const std::uint32_t counted = received < kLengthField ? asked : kLengthField + tovak::ReadBigEndian16(table);
    // The header is required even when the field counts nothing, and a field of 0xFFFF in a
    // 256-byte request still requires only 256, since no more can arrive.
    return std::min<std::uint32_t>(asked, std::max<std::uint32_t>(tovak::AreaInfosRecord::kHeaderLength, counted));
}

}  // namespace

using namespace tovak;

RequestStatus XDEV07_GetDeviceStatus(TovakDevice* device,
                                     std::uint8_t* buffer,
                                     std::uint8_t length,
                                     std::uint16_t value) {
    return ReadRecord(device, kCmdGetDeviceStatus, value, 0, length, buffer);
}

// The length is not a parameter: payload must point to at least kAuthenticatePayloadLength
// readable bytes.
RequestStatus XDEV07_Authenticate(TovakDevice* device, const std::uint8_t* payload, std::uint8_t selector) {
    return Status(Send(
        device, kRequestTypeOut, kCmdAuthenticate, selector, 0, kAuthenticatePayloadLength, payload, kSettingTimeout));
}

RequestStatus XDEV07_GetAreaInfos(TovakDevice* device, std::uint8_t* buffer, std::uint32_t length) {
    const auto result = Send(device, kRequestTypeIn, kCmdGetAreaInfos, 0, 0, Low16(length), buffer, kReadTimeout);
    // This has to follow the request, because the number of bytes needed is read from the table
    // the drive has just sent.
    return ReadStatus(result, AreaTableBytesNeeded(buffer, result.transferred, Low16(length)));
}

RequestStatus XDEV07_SetAreaInfos(TovakDevice* device,
                                  const std::uint8_t* buffer,
                                  std::uint32_t length,
                                  std::uint8_t flag) {
    return Status(
        Send(device, kRequestTypeOut, kCmdSetAreaInfos, OneFlag(flag), 0, Low16(length), buffer, kRebuildTimeout));
}

// The handle is not followed across the reconnect here. UsbDeviceAdded adopts the returning
// drive's new handle once AwaitReconnect has noted its place on the bus.
RequestStatus XDEV07_Reconnect(TovakDevice* device, std::uint8_t value, std::uint16_t index) {
    return Status(Send(device, kRequestTypeOut, kCmdReconnect, value, index, 0, nullptr, kSettingTimeout));
}

RequestStatus XDEV07_ResetAreaInfos(TovakDevice* device, std::uint8_t flagA, std::uint8_t flagB) {
    return Status(
        Send(device, kRequestTypeOut, kCmdResetAreaInfos, TwoFlags(flagA, flagB), 0, 0, nullptr, kRebuildTimeout));
}

RequestStatus XDEV07_SetEncryptionInfo(
    TovakDevice* device, const std::uint8_t* buffer, std::uint16_t length, std::uint8_t flagA, std::uint8_t flagB) {
    return Status(Send(
        device, kRequestTypeOut, kCmdSetEncryptionInfo, TwoFlags(flagA, flagB), 0, length, buffer, kRebuildTimeout));
}

RequestStatus XDEV07_SetAuthInfo(
    TovakDevice* device, std::uint16_t length, const std::uint8_t* buffer, std::uint8_t flagA, std::uint8_t flagB) {
    return Status(
        Send(device, kRequestTypeOut, kCmdSetAuthInfo, TwoFlags(flagA, flagB), 0, length, buffer, kRebuildTimeout));
}

RequestStatus XDEV07_Logout(TovakDevice* device, std::uint8_t value) {
    return Status(Send(device, kRequestTypeOut, kCmdLogout, value, 0, 0, nullptr, kSettingTimeout));
}

// Shares its request code with XDEV07_SetEncryptionInfo; the marker sent as data is what sets the
// clear order apart.
RequestStatus XDEV07_ClearEncryptionInfo(TovakDevice* device, std::uint8_t flagA, std::uint8_t flagB) {
    const auto* marker = reinterpret_cast<const std::uint8_t*>(build::kClearMarker);
    return Status(Send(device,
                       kRequestTypeOut,
                       kCmdSetEncryptionInfo,
                       TwoFlags(flagA, flagB),
                       0,
                       kClearMarkerLength,
                       marker,
                       kRebuildTimeout));
}

// The 32-bit period needs no data stage because it is split over two setup fields: 86400 seconds
// is 0x00015180, sent as value 0x5180 and index 0x0001.
RequestStatus XDEV07_TOVAK_SetErasePeriod(TovakDevice* device, std::uint32_t seconds) {
    return Status(Send(
        device, kRequestTypeOut, kCmdSetErasePeriod, Low16(seconds), High16(seconds), 0, nullptr, kSettingTimeout));
}

// One setup field holds the whole period, which limits it to 65535 seconds, a little over 18
// hours.
RequestStatus XDEV07_TOVAK_SetIdleLockPeriod(TovakDevice* device, std::uint16_t seconds) {
    return Status(Send(device, kRequestTypeOut, kCmdSetIdleLockPeriod, seconds, 0, 0, nullptr, kSettingTimeout));
}

RequestStatus XDEV07_TOVAK_GetTimeStatus(TovakDevice* device,
                                         std::uint8_t* buffer,
                                         std::uint16_t length,
                                         std::uint8_t flag) {
    return ReadRecord(device, kCmdGetTimeStatus, OneFlag(flag), 0, length, buffer);
}

RequestStatus XDEV07_TOVAK_SetCurrentTime(TovakDevice* device, const std::uint8_t* buffer, std::uint16_t length) {
    return Status(Send(device, kRequestTypeOut, kCmdSetCurrentTime, 0, 0, length, buffer, kSettingTimeout));
}

// The offset travels in the index field. Unlike the flag of XDEV07_TOVAK_WriteHintData, option is
// passed on unchanged, so 2 arrives as 2.
RequestStatus XDEV07_TOVAK_ReadHintData(
    TovakDevice* device, std::uint16_t offset, std::uint8_t* buffer, std::uint16_t length, std::uint8_t option) {
    return ReadRecord(device, kCmdReadHintData, option, offset, length, buffer);
}

RequestStatus XDEV07_TOVAK_WriteHintData(
    TovakDevice* device, std::uint16_t offset, const std::uint8_t* buffer, std::uint16_t length, std::uint8_t flag) {
    return Status(
        Send(device, kRequestTypeOut, kCmdWriteHintData, OneFlag(flag), offset, length, buffer, kSettingTimeout));
}

RequestStatus USB_GetSerialNumberString(TovakDevice* device,
                                        std::uint8_t stringIndex,
                                        std::uint8_t* buffer,
                                        std::uint16_t length,
                                        std::uint16_t* received) {
    constexpr std::uint8_t kStandardDeviceIn = 0x80;
    constexpr std::uint8_t kGetDescriptor = 6;
    // The descriptor type, 3 for a string, sits in the high byte and the string's index in the low
    // byte: index 2 gives 0x0302.
    constexpr std::uint16_t kStringDescriptor = 0x0300;
    constexpr std::uint16_t kLanguageUsEnglish = 0x0409;
    const auto result = Send(device,
                             kStandardDeviceIn,
                             kGetDescriptor,
                             static_cast<std::uint16_t>(kStringDescriptor | stringIndex),
                             kLanguageUsEnglish,
                             length,
                             buffer,
                             kReadTimeout);
    // A failure stores zero, so ReadSerialNumber can use the count without looking at the status.
    // HasLeftTheBus needs just the status and passes no pointer.
    if (received != nullptr) {
        *received = result.status == platform::kStatusSuccess ? result.transferred : 0;
    }
    return result.status;
}

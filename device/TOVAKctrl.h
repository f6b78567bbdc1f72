// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "platform/UsbDevice.h"

// The drive's vendor command set: each function sends one control request on endpoint 0 to the drive
// and returns the request status. Callers build and read the data stages (DeviceRecords.h). A read that
// brings fewer bytes than the record it fills fails with kStatusShortRead, so that no caller ever takes the
// unfilled rest of its buffer for the drive's answer. The handle is borrowed: these functions neither open
// nor close it.

using TovakDevice = platform::UsbDevice;
using RequestStatus = platform::RequestStatus;

namespace tovak {
inline constexpr std::uint8_t kRequestTypeIn = 0xC0;   // device to host, vendor, device
inline constexpr std::uint8_t kRequestTypeOut = 0x40;  // host to device, vendor, device

inline constexpr std::uint8_t kCmdSetEncryptionInfo = 0xB0;  // also the clear order, with the clear marker
inline constexpr std::uint8_t kCmdSetAuthInfo = 0xB1;
inline constexpr std::uint8_t kCmdAuthenticate = 0xB3;
inline constexpr std::uint8_t kCmdLogout = 0xB4;
inline constexpr std::uint8_t kCmdReadHintData = 0xB6;
inline constexpr std::uint8_t kCmdWriteHintData = 0xB7;
inline constexpr std::uint8_t kCmdGetTimeStatus = 0xBA;
inline constexpr std::uint8_t kCmdSetCurrentTime = 0xBB;
inline constexpr std::uint8_t kCmdSetErasePeriod = 0xBC;
inline constexpr std::uint8_t kCmdSetIdleLockPeriod = 0xBD;
inline constexpr std::uint8_t kCmdGetDeviceStatus = 0xC0;
inline constexpr std::uint8_t kCmdReconnect = 0xC1;
inline constexpr std::uint8_t kCmdGetAreaInfos = 0xC2;
inline constexpr std::uint8_t kCmdSetAreaInfos = 0xC4;
inline constexpr std::uint8_t kCmdResetAreaInfos = 0xC5;

// How long each kind of request may take. Reads and status polls answer at once, so a drive that does not
// answer them is soon reported. Settings are quick to store. Rebuilding the areas, the key or the
// passwords, and the reset and the clear, keep the drive busy for a while: abandoning one too early would
// report a failure for a request that still takes effect.
inline constexpr platform::RequestTimeout kReadTimeout{2'000};
inline constexpr platform::RequestTimeout kSettingTimeout{10'000};
inline constexpr platform::RequestTimeout kRebuildTimeout{60'000};

inline constexpr std::uint16_t kAuthenticatePayloadLength = 34;
inline constexpr std::uint16_t kClearMarkerLength = 4;
}  // namespace tovak

RequestStatus XDEV07_GetDeviceStatus(TovakDevice* device,
                                     std::uint8_t* buffer,
                                     std::uint8_t length,
                                     std::uint16_t value);
RequestStatus XDEV07_Authenticate(TovakDevice* device, const std::uint8_t* payload, std::uint8_t selector);
RequestStatus XDEV07_GetAreaInfos(TovakDevice* device, std::uint8_t* buffer, std::uint32_t length);
RequestStatus XDEV07_SetAreaInfos(TovakDevice* device,
                                  const std::uint8_t* buffer,
                                  std::uint32_t length,
                                  std::uint8_t flag);
RequestStatus XDEV07_Reconnect(TovakDevice* device, std::uint8_t value, std::uint16_t index);
RequestStatus XDEV07_ResetAreaInfos(TovakDevice* device, std::uint8_t flagA, std::uint8_t flagB);
RequestStatus XDEV07_SetEncryptionInfo(
    TovakDevice* device, const std::uint8_t* buffer, std::uint16_t length, std::uint8_t flagA, std::uint8_t flagB);
RequestStatus XDEV07_SetAuthInfo(
    TovakDevice* device, std::uint16_t length, const std::uint8_t* buffer, std::uint8_t flagA, std::uint8_t flagB);
RequestStatus XDEV07_Logout(TovakDevice* device, std::uint8_t value);
RequestStatus XDEV07_ClearEncryptionInfo(TovakDevice* device, std::uint8_t flagA, std::uint8_t flagB);
RequestStatus XDEV07_TOVAK_SetErasePeriod(TovakDevice* device, std::uint32_t seconds);
RequestStatus XDEV07_TOVAK_SetIdleLockPeriod(TovakDevice* device, std::uint16_t seconds);
RequestStatus XDEV07_TOVAK_GetTimeStatus(TovakDevice* device,
                                         std::uint8_t* buffer,
                                         std::uint16_t length,
                                         std::uint8_t flag);
RequestStatus XDEV07_TOVAK_SetCurrentTime(TovakDevice* device, const std::uint8_t* buffer, std::uint16_t length);
RequestStatus XDEV07_TOVAK_ReadHintData(
    TovakDevice* device, std::uint16_t offset, std::uint8_t* buffer, std::uint16_t length, std::uint8_t option);
RequestStatus XDEV07_TOVAK_WriteHintData(
    TovakDevice* device, std::uint16_t offset, const std::uint8_t* buffer, std::uint16_t length, std::uint8_t flag);

// Reads the string descriptor `stringIndex` (US English) into `buffer` with a standard GET_DESCRIPTOR. A
// descriptor is as long as its text, so fewer bytes than `length` is a full answer: `received`, when given,
// tells how many came.
RequestStatus USB_GetSerialNumberString(TovakDevice* device,
                                        std::uint8_t stringIndex,
                                        std::uint8_t* buffer,
                                        std::uint16_t length,
                                        std::uint16_t* received = nullptr);

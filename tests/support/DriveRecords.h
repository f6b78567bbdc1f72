// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "BuildConstants.h"
#include "device/DeviceRecords.h"
#include "device/TOVAKctrl.h"
#include "sim/SimDrive.h"

// Helpers for tests that talk to a simulated drive through the command set, as the application does.
namespace sim {

// Lets a test send commands to a simulated drive and look at the records that come back. The Read
// helpers check the status themselves and return the filled record, while Authenticate and the
// Send helpers return the status for the test to judge. PasswordForm, AutoKeyBlock and
// FirstSetupEntries build the data to send. PrintTo has to stay in the namespace of Sense, where
// GoogleTest finds it by argument-dependent lookup when it prints a mismatch.
inline void PrintTo(const Sense& sense, std::ostream* out) {
    *out << std::hex << int{sense.key} << '/' << int{sense.code} << '/' << int{sense.qualifier};
}

}  // namespace sim

namespace sim_test {

// Names a parameterised case after the `name` of its parameter.
struct CaseName {
    // GoogleTest takes only letters, digits and underscores here, and the names must be unique
    // within the suite.
    template <typename Param>
    std::string operator()(const testing::TestParamInfo<Param>& testInfo) const {
        return testInfo.param.name;
    }
};

constexpr platform::UnixSeconds kStart = 1'700'000'000;  // 2023-11-14 22:13:20 UTC

inline sim::PasswordBlock Block(std::uint8_t fill) {
    sim::PasswordBlock block;
    block.fill(fill);
    return block;
}

// No two of these three blocks agree in any byte, so one cannot pass for another in a comparison.
inline const sim::PasswordBlock kFirst = Block(0x11);
inline const sim::PasswordBlock kSecond = Block(0x22);
inline const sim::PasswordBlock kWrong = Block(0x99);

inline tovak::DeviceStatusRecord ReadStatus(TovakDevice& device, std::uint16_t value = 0) {
    tovak::DeviceStatusRecord record;
    // EXPECT is used because ASSERT cannot return from a function with a result. After a failure
    // the test goes on with the record as the call left it.
    EXPECT_EQ(XDEV07_GetDeviceStatus(&device, record.bytes.data(), record.kLength, value), platform::kStatusSuccess);
    return record;
}

inline sim::Sense SenseOf(const tovak::DeviceStatusRecord& record) {
    return {record.SenseKey(), record.SenseCode(), record.SenseQualifier()};
}

inline tovak::TimeStatusRecord ReadTimeStatus(TovakDevice& device) {
    tovak::TimeStatusRecord record;
    EXPECT_EQ(XDEV07_TOVAK_GetTimeStatus(&device, record.bytes.data(), record.kLength, 0), platform::kStatusSuccess);
    return record;
}

inline tovak::AreaInfosRecord ReadAreas(TovakDevice& device) {
    tovak::AreaInfosRecord record;
    EXPECT_EQ(XDEV07_GetAreaInfos(&device, record.bytes.data(), record.kLength), platform::kStatusSuccess);
    return record;
}

inline RequestStatus Authenticate(TovakDevice& device, bool firstStage, const sim::PasswordBlock& password) {
    const auto payload = tovak::AuthenticatePayload::Make(firstStage, password.data());
    return XDEV07_Authenticate(&device, payload.bytes.data(), 0);
}

// Digests are numbered from 1 in list order: {kFirst, kSecond} sets digest 1 to 0x11 bytes and
// digest 2 to 0x22 bytes.
inline tovak::PasswordSettingBlock PasswordForm(std::uint8_t flags,
                                                std::uint8_t trials,
                                                std::initializer_list<sim::PasswordBlock> digests) {
    tovak::PasswordSettingBlock block;
    block.SetAuthFlags(flags);
    block.SetTrialCount(trials);
    int number = 1;
    for (const auto& digest : digests) {
        block.SetDigest(number++, digest.data());
    }
    return block;
}

// A first setup sends only the first kShortLength bytes of the block and passes 1 and 0 as the
// last arguments, where a change passes 0 and 0.
inline RequestStatus SendFirstSetupForm(TovakDevice& device, const tovak::PasswordSettingBlock& block) {
    return XDEV07_SetAuthInfo(&device, block.kShortLength, block.bytes.data(), 1, 0);
}

// The caller picks the length, which must not exceed the size of block.bytes.
inline RequestStatus SendChangeForm(TovakDevice& device,
                                    const tovak::PasswordSettingBlock& block,
                                    std::uint16_t length) {
    return XDEV07_SetAuthInfo(&device, length, block.bytes.data(), 0, 0);
}

inline tovak::EncryptionBlock AutoKeyBlock() {
    tovak::EncryptionBlock block;
    std::copy(build::kEncryptionTag, build::kEncryptionTag + 4, block.bytes.begin());
    block.bytes[4] = tovak::EncryptionBlock::kModeValue;
    block.bytes[5] = tovak::EncryptionBlock::kAutoKeyBit;
    return block;
}

// Entries as a first setup sends them: 100 MB normal, 50 MB secure (or normal), and the tool area.
inline std::vector<std::uint8_t> FirstSetupEntries(bool secure) {
    const std::uint8_t committed = tovak::AreaEntryView::kFlagDefined | tovak::AreaEntryView::kFlagCommit;
    const std::uint8_t secureType = secure ? tovak::AreaEntryView::kTypeSecure : tovak::AreaEntryView::kTypeNormal;
    // A secure area is marked twice, by its type and by a flag; both follow `secure`, so they
    // cannot disagree.
    const std::uint8_t secureFlags = secure ? committed | tovak::AreaEntryView::kFlagSecure : committed;
    std::vector<std::uint8_t> bytes;
    // Sizes are in sectors, 2048 to the MB, and each area starts where the one before it ends: 0 +
    // 204800 = 204800, then 204800 + 102400 = 307200, which is 150 * 2048.
    for (const auto& entry : {sim::MakeAreaEntry(0x00, committed, 0, 100 * 2048),
                              sim::MakeAreaEntry(secureType, secureFlags, 100 * 2048, 50 * 2048),
                              sim::MakeAreaEntry(0x00, committed, 150 * 2048, sim::kToolAreaSectors)}) {
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
}

}  // namespace sim_test

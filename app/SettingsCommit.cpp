// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstring>
#include <optional>

#include "BuildConstants.h"
#include "app/AppDelegate.h"
#include "app/SettingsOutlets.h"
#include "device/IORegistry.h"
#include "device/TOVAKctrl.h"
#include "digest/PasswordBlock.h"
#include "digest/Secret.h"
#include "disk/ToolPartition.h"

namespace {

constexpr std::uint8_t kToolAreaFlags = tovak::AreaEntryView::kFlagDefined | tovak::AreaEntryView::kFlagCommit;
// The owner plans at most three areas.
constexpr std::uint8_t kMaxOwnerAreas = 3;

constexpr std::uint8_t kAuthSetPassword = 0x02;
constexpr std::uint8_t kAuthSetFirstOfTwoPasswords = 0x0B;

// Wipes a block that carried a key or password digests once it has been sent.
template <class Block>
class WipedOnExit {
public:
    WipedOnExit() = default;
    ~WipedOnExit() { tovak::SecureWipe(block.bytes.data(), block.bytes.size()); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;
    Block block;
};

// The owner's plan as the drive takes it: every entry committed and the tool area behind the last one. The
// owner's plan itself is left as it is, so that a commit that fails and is tried again extends it afresh.
tovak::AreaInfosRecord PlanWithToolArea(const tovak::AreaInfosRecord& ownerPlan) {
    tovak::AreaInfosRecord plan = ownerPlan;
    const std::uint8_t owned = std::min(plan.AreaCount(), kMaxOwnerAreas);
    for (std::uint8_t i = 0; i < owned; ++i) {
        auto entry = plan.Entry(i);
        if ((entry.AreaFlags() & tovak::AreaEntryView::kFlagDefined) != 0) {
            entry.SetAreaFlags(entry.AreaFlags() | tovak::AreaEntryView::kFlagCommit);
        }
    }
    const std::uint64_t end =
        owned == 0 ? 0 : plan.Entry(owned - 1).StartSector() + plan.Entry(owned - 1).SectorCount();
    auto tool = plan.Entry(owned);
    std::memset(plan.Entries() + tovak::AreaEntryView::kLength * owned, 0, tovak::AreaEntryView::kLength);
    tool.SetAreaType(tovak::AreaEntryView::kTypeNormal);
    tool.SetAreaFlags(kToolAreaFlags);
    tool.SetStartSector(end);
    tool.SetSectorCount(disk::kToolAreaSectors);
    plan.SetAreaCount(static_cast<std::uint8_t>(owned + 1));
    // Anything behind the tool area is not the owner's and is not sent.
    const std::size_t sent = tovak::AreaEntryView::kLength * (owned + 1u);
    std::memset(plan.Entries() + sent, 0, plan.bytes.size() - tovak::AreaInfosRecord::kHeaderLength - sent);
    return plan;
}

int HexDigitValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return 0;
}

// The typed key, one byte for each pair of hexadecimal digits in the order typed, at most 64 bytes.
void WriteKeyBytes(std::string_view hexKey, tovak::EncryptionBlock& block) {
    for (std::size_t i = 0; i + 1 < hexKey.size() && i / 2 < tovak::EncryptionBlock::kMaxKeyBytes; i += 2) {
        block.bytes[tovak::EncryptionBlock::kKeyOffset + i / 2] =
            static_cast<std::uint8_t>(HexDigitValue(hexKey[i]) << 4 | HexDigitValue(hexKey[i + 1]));
    }
}

}  // namespace

void AppDelegate::MainSettingsOKAction() {
    MainSettingsWindow->SetEnabled(outlets::MainSettingsOKButton, false);
    if (Flags.InitialSetting) {
        if (!TovakInitializeSettings()) {
            MainSettingsWindow->SetEnabled(outlets::MainSettingsOKButton, true);
            return;
        }
        UpdateUserDefaultsShowRemainingTime();
        ReconnectAfterSetup();
        MainSettingsWindow->Close();
        ShowTovakSettingWindow();
        return;
    }
    if (!TovakChangeSettings()) {
        MainSettingsWindow->SetEnabled(outlets::MainSettingsOKButton, true);
        return;
    }
    UpdateUserDefaultsShowRemainingTime();
    TerminateApplication();
}

bool AppDelegate::TovakInitializeSettings() {
    const bool driveMakesKey = MainSettingsWindow->SelectedRadioTag(
                                   outlets::EncryptionKeyAutoManualSelectRadioButton) == outlets::kTagDriveKey;
    return InitializeSettings(
        driveMakesKey ? KeyChoice::kMadeByDrive : KeyChoice::kTyped, ErasePeriodToSend(), IdleLockPeriodToSend());
}

bool AppDelegate::InitializeSettings(KeyChoice key, std::uint32_t erasePeriod, std::uint16_t idleLockPeriod) {
    if (!ReleaseAllDriveVolumes("IDS_ERR_MEDIA_SCAN_NOT_SET_UP") || !EncryptionKeyReady(key)) {
        return false;
    }
    if (!SpinUpDrive()) {
        return false;
    }
    const tovak::AreaInfosRecord plan = PlanWithToolArea(Plan.AreaInfos);
    ReservedAreaDiskNumber = plan.AreaCount();
    if (!SendAreaPlan(plan)) {
        return false;
    }
    // The drive keeps what it took, in a power cycle too: a failure from here on leaves it partly set up.
    driveStateNote_ = Text("IDS_ERR_SETUP_PARTLY_DONE");
    if (Flags.SecureAreaExist && (!SendEncryptionInfo(key) || !SendFirstPasswords())) {
        return false;
    }
    if (!SendPeriods(erasePeriod, idleLockPeriod)) {
        return false;
    }
    driveStateNote_.clear();
    // The passwords and the key are on the drive now; nothing in this run needs their texts again.
    PasswordSettingsParameters.strNew1stPassword = tovak::Secret();
    PasswordSettingsParameters.strNew2ndPassword = tovak::Secret();
    StrEncryptionKey = tovak::Secret();
    return true;
}

// Set before the request, so that the drive's return, handled later on this loop, finds them set. The drive
// drops off the bus at once; a drive that does not come back is noticed by the timer.
void AppDelegate::ReconnectAfterSetup() {
    AwaitReconnect(Devices);
    InitialSettingState = InitialSettingPhase::kWaitingForDrive;
    WaitCount = kReconnectWaitTicks;
    XDEV07_Reconnect(Devices.CurrentUsbIntf.get(), 1, 1);
}

void AppDelegate::TovakSettingOKAction() {
    TerminateApplication();
}

// Every volume of the drive goes, so that nothing the computer holds is lost when the areas are rewritten.
bool AppDelegate::EncryptionKeyReady(KeyChoice key) {
    if (!Flags.SecureAreaExist || key == KeyChoice::kMadeByDrive || !StrEncryptionKey.Empty()) {
        return true;
    }
    ShowFailure(Text("IDS_ERR_ENCRYPTION_MANUAL_KEY_NOT_SETUP"));
    return false;
}

bool AppDelegate::SendAreaPlan(const tovak::AreaInfosRecord& plan) {
    return RequestSucceeded(
        XDEV07_SetAreaInfos(Devices.CurrentUsbIntf.get(),
                            plan.bytes.data() + tovak::AreaInfosRecord::kHeaderLength,
                            static_cast<std::uint32_t>(plan.AreaCount()) * tovak::AreaEntryView::kLength,
                            0));
}

bool AppDelegate::SendEncryptionInfo(KeyChoice key) {
    WipedOnExit<tovak::EncryptionBlock> encryption;
    auto& bytes = encryption.block.bytes;
    std::memcpy(bytes.data(), build::kEncryptionTag, 4);
    bytes[4] = tovak::EncryptionBlock::kModeValue;
    if (key == KeyChoice::kMadeByDrive) {
        bytes[5] = tovak::EncryptionBlock::kAutoKeyBit;
    } else {
        WriteKeyBytes(StrEncryptionKey.Text(), encryption.block);
    }
    return RequestSucceeded(
        XDEV07_SetEncryptionInfo(Devices.CurrentUsbIntf.get(), bytes.data(), tovak::EncryptionBlock::kLength, 1, 0));
}

// One password: one block. Two: the second password with its number of trials first, then both together.
bool AppDelegate::SendFirstPasswords() {
    const auto& passwords = PasswordSettingsParameters;
    if (!passwords.Use1stAnd2ndPassword) {
        return SendPasswordBlock(kAuthSetPassword, 0, passwords.strNew1stPassword.Text(), std::nullopt);
    }
    return SendPasswordBlock(kAuthSetPassword,
                             static_cast<std::uint8_t>(passwords.NumberOfTrials),
                             passwords.strNew2ndPassword.Text(),
                             std::nullopt) &&
           SendPasswordBlock(
               kAuthSetFirstOfTwoPasswords, 0, passwords.strNew1stPassword.Text(), passwords.strNew2ndPassword.Text());
}

bool AppDelegate::SendPasswordBlock(std::uint8_t flags,
                                    std::uint8_t trials,
                                    std::string_view first,
                                    std::optional<std::string_view> second) {
    WipedOnExit<tovak::PasswordSettingBlock> passwords;
    auto& block = passwords.block;
    block.SetAuthFlags(flags);
    block.SetTrialCount(trials);
    const auto digest1 = block.bytes.data() + 8;
    const auto digest2 = digest1 + tovak::kPasswordBlockLength;
    // A block left zero would set a password that nobody can type.
    if (!SetPasswordData(first, digest1) || (second && !SetPasswordData(*second, digest2))) {
        ShowFailure(Text("IDS_ERR_PASSWORD_UNUSABLE"));
        return false;
    }
    return RequestSucceeded(XDEV07_SetAuthInfo(
        Devices.CurrentUsbIntf.get(), tovak::PasswordSettingBlock::kShortLength, block.bytes.data(), 1, 0));
}

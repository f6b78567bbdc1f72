// SPDX-License-Identifier: GPL-3.0-or-later
// Clear-all, which takes the drive back to its state before any setup, and the immediate erase of the key.
#include "app/AppDelegate.h"
#include "device/IORegistry.h"
#include "device/TOVAKctrl.h"

namespace {

// The hint byte that a cleared drive keeps: the remaining time shown.
constexpr std::uint8_t kClearedHint = tovak::kHintShowRemainingTime;
// The erase period that has the drive erase its key at once.
constexpr std::uint32_t kEraseAtOnce = 1;
// The sense data of a refused reset that the clearing can get past: a security error.
constexpr std::uint8_t kSenseCodeSecurity = 0x74;
constexpr std::uint8_t kSenseQualifierSecurityError = 0x00;

// A drive with a secure area is cleared only when it is not set up, unlocked, or in the full-lock state.
bool AllowsClearAll(std::uint8_t securityState) {
    return securityState == tovak::kStateNotLocked || securityState == tovak::kStateUnlocked ||
           securityState == tovak::kStateFullLock;
}

// A state that the drive reports without a name; it is handled as a locked drive.
constexpr std::uint8_t kStateUnnamedLocked = 1;

// States in which the drive keeps encryption information that the clear order removes.
bool HoldsEncryptionToClear(std::uint8_t securityState) {
    return securityState == kStateUnnamedLocked || securityState == tovak::kStateLockedFirstStage ||
           securityState == tovak::kStateLockedFinalStage || securityState == tovak::kStateFullLock;
}

}  // namespace

void AppDelegate::MainSettingsClearAllAction() {
    if (!AskDestructiveQuestion(Text("IDS_CLEAR_ALL_CONFIRM"))) {
        return;
    }
    if (!ReleaseAllDriveVolumes("IDS_ERR_MEDIA_SCAN_NOT_CLEARED") || !SpinUpDrive()) {
        return;
    }
    tovak::DeviceStatusRecord record;
    if (!ReadStatusRecord(record)) {
        return;
    }
    const auto state = record.SecurityState();
    if (Flags.SecureAreaAlreadyExist && !AllowsClearAll(state)) {
        ShowFailure(Text("IDS_ERR_TOVAK_NOT_UNLOCKING"));
        return;
    }
    // A drive in the full-lock state takes no period.
    if (state != tovak::kStateFullLock &&
        !(RequestSucceeded(XDEV07_TOVAK_SetErasePeriod(Devices.CurrentUsbIntf.get(), 0)) &&
          RequestSucceeded(XDEV07_TOVAK_SetIdleLockPeriod(Devices.CurrentUsbIntf.get(), 0)))) {
        return;
    }
    const std::uint8_t hint = kClearedHint;
    if (!RequestSucceeded(
            XDEV07_TOVAK_WriteHintData(Devices.CurrentUsbIntf.get(), tovak::kHintFlagsOffset, &hint, 1, 1))) {
        return;
    }
    const auto reset = XDEV07_ResetAreaInfos(Devices.CurrentUsbIntf.get(), 1, 1);
    // Only a refusal leaves its reason in the drive's sense data; a request that failed on its way (the drive
    // gone, no answer in time) is reported as such.
    const bool cleared = reset == platform::kStatusStall ? ResetAfterRefusal() : RequestSucceeded(reset);
    if (!cleared) {
        return;
    }
    TerminateApplication();
}

// The drive refuses the reset while it holds a key: lock it if it is unlocked, clear the key, reset again.
bool AppDelegate::ResetAfterRefusal() {
    tovak::DeviceStatusRecord record;
    if (!ReadStatusRecord(record)) {
        return false;
    }
    auto state = record.SecurityState();
    const bool securityError =
        record.SenseCode() == kSenseCodeSecurity && record.SenseQualifier() == kSenseQualifierSecurityError;
    // A setup that stopped half way leaves areas of the drive's own and its key, but no password: the drive is
    // not set up, and refuses the reset for the key. Clearing the key loses what the secure area holds, so the
    // owner is asked once more.
    const bool partlySetUp = securityError && state == tovak::kStateNotLocked && !Flags.InitialSetting;
    if (partlySetUp) {
        return AskDestructiveQuestion(Text("IDS_CLEAR_ALL_PARTLY_SET_UP_CONFIRM")) &&
               RequestSucceeded(XDEV07_ClearEncryptionInfo(Devices.CurrentUsbIntf.get(), 1, 0)) &&
               RequestSucceeded(XDEV07_ResetAreaInfos(Devices.CurrentUsbIntf.get(), 1, 1));
    }
    if (!securityError || state == tovak::kStateNotLocked) {
        ShowCommandFailure(record);
        return false;
    }
    auto* drive = Devices.CurrentUsbIntf.get();
    if (state == tovak::kStateUnlocked) {
        // The volumes were released before the first reset: the bare request locks the drive.
        if (!RequestSucceeded(XDEV07_Logout(drive, 0))) {
            return false;
        }
        state = tovak::kStateLockedFirstStage;
    }
    if (HoldsEncryptionToClear(state) && !RequestSucceeded(XDEV07_ClearEncryptionInfo(drive, 1, 0))) {
        return false;
    }
    return RequestSucceeded(XDEV07_ResetAreaInfos(drive, 1, 1));
}

void AppDelegate::MainSettingsAutoClearEraseAction() {
    if (!AskDestructiveQuestion(Text("IDS_ERASE_ENCRYPTION_KEY_CONFIRM"))) {
        return;
    }
    tovak::DeviceStatusRecord record;
    if (!ReadStatusRecord(record)) {
        return;
    }
    if (record.SecurityState() != tovak::kStateUnlocked) {
        ShowFailure(Text("IDS_ERR_TOVAK_NOT_UNLOCKING"));
        return;
    }
    if (!RequestSucceeded(XDEV07_TOVAK_SetErasePeriod(Devices.CurrentUsbIntf.get(), kEraseAtOnce))) {
        return;
    }
    // The key goes within the second whatever the log-off reports, so the run ends either way.
    Logout();
    TerminateApplication();
}

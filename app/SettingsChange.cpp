// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>

#include "app/AppDelegate.h"
#include "app/SettingsOutlets.h"
#include "device/TOVAKctrl.h"
#include "digest/PasswordBlock.h"
#include "digest/Secret.h"

namespace {

// AuthFlags of the change forms. Bit 1 sets a password and bit 2 says that the block carries the current
// password behind the new one; bits 0 and 3 mark the block that sets the first password of a drive with two
// and carries its new second password too.
constexpr std::uint8_t kChangeOnePassword = 0x06;
constexpr std::uint8_t kChangeFirstOfTwoPasswords = 0x0F;

constexpr std::uint32_t kSecondsPerDay = 86400;
constexpr std::uint32_t kSecondsPerMinute = 60;
constexpr int kAutoClearInDays = 0;

// The number that a period field's text starts with, 0 when it starts with no digit. The input rules keep
// the fields to a few digits; a longer run stops growing rather than wrapping.
std::uint32_t LeadingNumber(std::string_view text) {
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'),
                                        std::numeric_limits<std::uint32_t>::max());
    }
    return static_cast<std::uint32_t>(value);
}

// A password-setting block that is wiped when it goes, since it carries password blocks.
struct WipedPasswordBlock {
    tovak::PasswordSettingBlock block;

    WipedPasswordBlock() = default;
    WipedPasswordBlock(const WipedPasswordBlock&) = delete;
    WipedPasswordBlock& operator=(const WipedPasswordBlock&) = delete;
    ~WipedPasswordBlock() { tovak::SecureWipe(block.bytes.data(), block.bytes.size()); }
};

// Fills the block's digest fields, from field 1 on, with the password blocks of `passwords`. False when a
// text has no password block, which the password change dialog does not let through.
bool FillDigests(tovak::PasswordSettingBlock& block, std::initializer_list<const tovak::Secret*> passwords) {
    std::array<std::uint8_t, tovak::kPasswordBlockLength> digest{};
    int number = 1;
    bool filled = true;
    for (const auto* password : passwords) {
        if (!SetPasswordData(password->Text(), digest.data())) {
            filled = false;
            break;
        }
        block.SetDigest(number++, digest.data());
    }
    tovak::SecureWipe(digest.data(), digest.size());
    return filled;
}

}  // namespace

// The current passwords are not checked beforehand: the drive checks them when it takes the new ones.
bool AppDelegate::TovakChangeSettings() {
    return ChangeSettings(ErasePeriodToSend(), IdleLockPeriodToSend());
}

bool AppDelegate::ChangeSettings(std::uint32_t erasePeriod, std::uint16_t idleLockPeriod) {
    if (Flags.ChangePassword && !SendChangedPasswords()) {
        return false;
    }
    // The periods go on every change.
    return SendPeriods(erasePeriod, idleLockPeriod);
}

// Once the drive has taken a block, its new password is the current one: every later notice says so, and
// the next try sends it as the current password, which the drive would otherwise refuse as wrong.
bool AppDelegate::SendChangedPasswords() {
    auto& p = PasswordSettingsParameters;
    constexpr auto kShort = tovak::PasswordSettingBlock::kShortLength;
    constexpr auto kLong = tovak::PasswordSettingBlock::kLongLength;
    if (!p.Use1stAnd2ndPassword) {
        if (!SendPasswordForm(kChangeOnePassword,
                              0,
                              {&p.strNew1stPassword, &p.strCurrent1stPassword},
                              kShort,
                              "IDS_ERR_CURRENT_1ST_PASSWORD_INVALID")) {
            return false;
        }
        p.strCurrent1stPassword = p.strNew1stPassword;
        driveStateNote_ = Text("IDS_CHANGE_PASSWORD_IN_FORCE");
        return true;
    }
    const auto trials = static_cast<std::uint8_t>(p.NumberOfTrials & 0xFF);
    if (!SendPasswordForm(kChangeOnePassword,
                          trials,
                          {&p.strNew2ndPassword, &p.strCurrent2ndPassword},
                          kShort,
                          "IDS_ERR_CURRENT_2ND_PASSWORD_INVALID")) {
        return false;
    }
    p.strCurrent2ndPassword = p.strNew2ndPassword;
    // The first password is the drive's old one until the next block is taken, whatever an earlier try left.
    driveStateNote_ = Text("IDS_CHANGE_2ND_PASSWORD_IN_FORCE");
    if (!SendPasswordForm(kChangeFirstOfTwoPasswords,
                          0,
                          {&p.strNew1stPassword, &p.strCurrent1stPassword, &p.strNew2ndPassword},
                          kLong,
                          "IDS_ERR_CURRENT_1ST_PASSWORD_INVALID_2ND_SET")) {
        return false;
    }
    p.strCurrent1stPassword = p.strNew1stPassword;
    driveStateNote_ = Text("IDS_CHANGE_BOTH_PASSWORDS_IN_FORCE");
    return true;
}

bool AppDelegate::SendPasswordForm(std::uint8_t authFlags,
                                   std::uint8_t trials,
                                   std::initializer_list<const tovak::Secret*> passwords,
                                   std::uint16_t length,
                                   std::string_view refusedMessageKey) {
    WipedPasswordBlock form;
    form.block.SetAuthFlags(authFlags);
    form.block.SetTrialCount(trials);
    if (!FillDigests(form.block, passwords)) {
        // A digest left zero would set a password that nobody can type.
        ShowFailure(Text("IDS_ERR_PASSWORD_UNUSABLE"));
        return false;
    }
    const auto status = XDEV07_SetAuthInfo(Devices.CurrentUsbIntf.get(), length, form.block.bytes.data(), 0, 0);
    if (status == platform::kStatusSuccess) {
        return true;
    }
    // Only a refusal leaves its reason in the drive's sense data; a request that failed on its way (the drive
    // gone, no answer in time) is reported as such.
    if (status == platform::kStatusStall) {
        ShowPasswordFormRefusal(refusedMessageKey);
    } else {
        ErrorMessageBox(status);
    }
    return false;
}

void AppDelegate::ShowPasswordFormRefusal(std::string_view wrongPasswordMessageKey) {
    tovak::DeviceStatusRecord record;
    if (!ReadSenseOfRefusal(record)) {
        return;
    }
    // Only an illegal-request refusal is a wrong password here; any other is shown with its sense data.
    if (record.CurrentPasswordRefused()) {
        ShowFailure(Text(wrongPasswordMessageKey));
        return;
    }
    ShowCommandFailure(record);
}

std::uint32_t AppDelegate::ErasePeriodFromWindow() const {
    const auto& window = *MainSettingsWindow;
    if (!window.IsChecked(outlets::AutoClearEnabledCheckBox)) {
        return 0;
    }
    const auto unit = window.SelectedRadioTag(outlets::AutoClearDaysOrMinutesRadioButton) == kAutoClearInDays
                          ? kSecondsPerDay
                          : kSecondsPerMinute;
    return LeadingNumber(window.Text(outlets::AutoClearText)) * unit;
}

std::uint16_t AppDelegate::IdleLockPeriodFromWindow() const {
    const auto& window = *MainSettingsWindow;
    if (!window.IsChecked(outlets::AutoLogOffEnabledCheckBox)) {
        return 0;
    }
    return static_cast<std::uint16_t>(LeadingNumber(window.Text(outlets::AutoLogOffText)) * kSecondsPerMinute);
}

void AppDelegate::NoteShownPeriods(std::uint32_t eraseSeconds, std::uint16_t idleLockSeconds) {
    const auto& window = *MainSettingsWindow;
    shownPeriods_ = ShownPeriods{eraseSeconds,
                                 window.IsChecked(outlets::AutoClearEnabledCheckBox),
                                 window.SelectedRadioTag(outlets::AutoClearDaysOrMinutesRadioButton),
                                 window.Text(outlets::AutoClearText),
                                 idleLockSeconds,
                                 window.IsChecked(outlets::AutoLogOffEnabledCheckBox),
                                 window.Text(outlets::AutoLogOffText)};
}

bool AppDelegate::EraseFieldsAsShown() const {
    const auto& window = *MainSettingsWindow;
    return shownPeriods_ && window.IsChecked(outlets::AutoClearEnabledCheckBox) == shownPeriods_->eraseChecked &&
           window.SelectedRadioTag(outlets::AutoClearDaysOrMinutesRadioButton) == shownPeriods_->eraseUnitTag &&
           window.Text(outlets::AutoClearText) == shownPeriods_->eraseText;
}

bool AppDelegate::IdleLockFieldsAsShown() const {
    const auto& window = *MainSettingsWindow;
    return shownPeriods_ && window.IsChecked(outlets::AutoLogOffEnabledCheckBox) == shownPeriods_->idleLockChecked &&
           window.Text(outlets::AutoLogOffText) == shownPeriods_->idleLockText;
}

// The window shows a period in whole days or minutes and some not at all (under a minute, or between 999
// minutes and a day); what it shows of one the owner left alone is not what the drive holds.
std::uint32_t AppDelegate::ErasePeriodToSend() const {
    return EraseFieldsAsShown() ? shownPeriods_->eraseSeconds : ErasePeriodFromWindow();
}

std::uint16_t AppDelegate::IdleLockPeriodToSend() const {
    return IdleLockFieldsAsShown() ? shownPeriods_->idleLockSeconds : IdleLockPeriodFromWindow();
}

bool AppDelegate::SendPeriods(std::uint32_t erasePeriod, std::uint16_t idleLockPeriod) {
    const auto erase = XDEV07_TOVAK_SetErasePeriod(Devices.CurrentUsbIntf.get(), erasePeriod);
    if (erase != platform::kStatusSuccess) {
        ErrorMessageBox(erase);
        return false;
    }
    const auto idleLock = XDEV07_TOVAK_SetIdleLockPeriod(Devices.CurrentUsbIntf.get(), idleLockPeriod);
    if (idleLock != platform::kStatusSuccess) {
        ErrorMessageBox(idleLock);
        return false;
    }
    return true;
}

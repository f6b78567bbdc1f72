// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/SecretFields.h"
#include "app/SettingsOutlets.h"

namespace {
// 1 to 64 key bytes, two hexadecimal digits each.
constexpr std::size_t kMaxKeyDigits = 128;
}  // namespace

void AppDelegate::MainSettingsEncryptionKeyAuto() {
    MainSettingsWindow->SetEnabled(outlets::EncryptionKeyButton, false);
}

void AppDelegate::MainSettingsEncryptionKeyManual() {
    MainSettingsWindow->SetEnabled(outlets::EncryptionKeyButton, true);
}

void AppDelegate::MainSettingsEncryptionKeyAction() {
    LoadWindowOnce(EncryptionKeyWindow,
                   outlets::EncryptionKeyWindow,
                   {{outlets::EncryptionKeyOKButton, &AppDelegate::EncryptionKeyOKAction},
                    {outlets::EncryptionKeyCancelButton, &AppDelegate::EncryptionKeyCancelAction}});
    auto& window = *EncryptionKeyWindow;
    TextInputMode = text_input::kEncryptionKey;
    SetSecretText(window, outlets::EncryptionKeyText, StrEncryptionKey);
    UpdateEncryptionKeyWindow();
    if (window.RunModal() == platform::kModalOk) {
        StrEncryptionKey = TakeSecretText(window, outlets::EncryptionKeyText);
    }
    // The key is kept by the controller only; the next opening puts it back.
    window.SetText(outlets::EncryptionKeyText, "");
    TextInputMode = text_input::kMainSettings;
    window.Close();
}

// OK takes 1 to 64 key bytes in hexadecimal digits; while it is disabled the window says why.
void AppDelegate::UpdateEncryptionKeyWindow() {
    const tovak::Secret key = TakeSecretText(*EncryptionKeyWindow, outlets::EncryptionKeyText);
    const std::string_view reason = key.Empty() ? std::string_view() : EncryptionKeyProblem(key.Text());
    EncryptionKeyWindow->SetText(outlets::EncryptionKeyReasonText, reason.empty() ? std::string() : Text(reason));
    EncryptionKeyWindow->SetEnabled(outlets::EncryptionKeyOKButton, !key.Empty() && reason.empty());
}

// In the order in which the owner mends the key: a character that is no digit first, then its length, then
// a key of zeros, which is no key: the drive refuses it.
std::string_view AppDelegate::EncryptionKeyProblem(std::string_view key) {
    if (!NumericCheck(key, true)) {
        return "IDS_KEY_NOT_HEXADECIMAL";
    }
    if (key.size() > kMaxKeyDigits) {
        return "IDS_KEY_TOO_LONG";
    }
    if (key.size() % 2 != 0) {
        return "IDS_KEY_ODD_LENGTH";
    }
    if (key.find_first_not_of('0') == std::string_view::npos) {
        return "IDS_KEY_ALL_ZEROS";
    }
    return {};
}

void AppDelegate::EncryptionKeyOKAction() {
    EncryptionKeyWindow->StopModal(platform::kModalOk);
}

void AppDelegate::EncryptionKeyCancelAction() {
    EncryptionKeyWindow->StopModal(platform::kModalCancel);
}

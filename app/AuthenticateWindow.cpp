// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AccessOutlets.h"
#include "app/AppDelegate.h"
#include "app/SettingsOutlets.h"
#include "device/TOVAKctrl.h"
#include "digest/PasswordBlock.h"
#include "digest/Secret.h"

void AppDelegate::DisplayAuthenticateWindow(bool firstStage, const std::string& prompt) {
    LoadWindowOnce(AuthenticateWindow,
                   outlets::AuthenticateWindow,
                   {{outlets::AuthenticateSubmit, &AppDelegate::AuthenticateSubmitAction},
                    {outlets::AuthenticateCancel, &AppDelegate::AuthenticateCancelAction}});
    auto& window = *AuthenticateWindow;
    TextInputMode = firstStage ? text_input::kAuthenticateFirstStage : text_input::kAuthenticateFinalStage;
    window.SetEnabled(outlets::AuthenticateSubmit, false);
    window.SetText(outlets::AuthenticateMessage, prompt);
    window.SetText(outlets::AuthenticateTextField, "");
    window.SetText(outlets::AuthenticateDeviceTimeText, "");
    window.SetText(outlets::AuthenticateRemainingTimeText, "");
    const auto showRemainingTime = DriveAsksToShowRemainingTime();
    if (!showRemainingTime) {
        // The drive has gone: no password is asked for.
        window.Close();
        ShowFailure(Text("IDS_ERR_NOT_FOUND_TOVAK"));
        TerminateApplication();
        return;
    }
    DisplayRemainingTimeAuthenticateWindow = *showRemainingTime;
    // The window is reused for the final stage after a first stage that hid the row.
    window.SetHidden(outlets::AuthenticateRemainingTimeTitleText, !DisplayRemainingTimeAuthenticateWindow);
    window.SetHidden(outlets::AuthenticateRemainingTimeText, !DisplayRemainingTimeAuthenticateWindow);
    ShowWindow(window);
}

// The remaining time is shown when the owner chose so (the hint byte) and auto-clear is on. A failed read
// only hides it; none when the drive has gone.
std::optional<bool> AppDelegate::DriveAsksToShowRemainingTime() {
    auto* drive = Devices.CurrentUsbIntf.get();
    std::uint8_t hint = 0;
    const auto hintRead = XDEV07_TOVAK_ReadHintData(drive, tovak::kHintFlagsOffset, &hint, 1, 0);
    if (hintRead == platform::kStatusNoDevice) {
        return std::nullopt;
    }
    if (hintRead != platform::kStatusSuccess || (hint & tovak::kHintShowRemainingTime) == 0) {
        return false;
    }
    tovak::TimeStatusRecord timeStatus;
    const auto timeStatusRead = XDEV07_TOVAK_GetTimeStatus(drive, timeStatus.bytes.data(), timeStatus.kLength, 0);
    if (timeStatusRead == platform::kStatusNoDevice) {
        return std::nullopt;
    }
    return timeStatusRead == platform::kStatusSuccess && timeStatus.ErasePeriod() != 0;
}

void AppDelegate::AuthenticateTextDidChange() {
    AuthenticateWindow->SetEnabled(outlets::AuthenticateSubmit, IsAcceptablePassword(TypedPassword().Text()));
}

// The field's text, taken into a secret so that the copy the window hands out is wiped when dropped.
tovak::Secret AppDelegate::TypedPassword() const {
    std::string typed = AuthenticateWindow->Text(outlets::AuthenticateTextField);
    return tovak::Secret::TakeText(typed);
}

bool AppDelegate::IsAcceptablePassword(std::string_view text) {
    const auto length = tovak::EncodedPasswordLength(text);
    return length && *length != 0 && *length <= tovak::kMaxPasswordCharacters;
}

void AppDelegate::AuthenticateSubmitAction() {
    const bool firstStage = TextInputMode == text_input::kAuthenticateFirstStage;
    switch (Authenticate(firstStage, TypedPassword())) {
        case AuthenticationOutcome::kAccepted:
            // The password has served: it does not stay in the window.
            AuthenticateWindow->SetText(outlets::AuthenticateTextField, "");
            AuthenticateWindow->Close();
            if (firstStage) {
                DispatchCurrentDrive();
            } else {
                DisplayUnlockedWindow();
            }
            return;
        case AuthenticationOutcome::kDriveGone:
            AuthenticateWindow->Close();
            TerminateApplication();
            return;
        case AuthenticationOutcome::kDriveLost:
            AuthenticateWindow->Close();
            TerminateApplication();
            return;
        case AuthenticationOutcome::kWrongPassword:
            // The text stays for a look at it; the next keystroke replaces it.
            AuthenticateWindow->SelectAllText(outlets::AuthenticateTextField);
            return;
        case AuthenticationOutcome::kUnusable:
        case AuthenticationOutcome::kRefused:
            return;
    }
}

AuthenticationOutcome AppDelegate::Authenticate(bool firstStage, const tovak::Secret& password) {
    std::uint8_t digest[tovak::kPasswordBlockLength] = {};
    if (!SetPasswordData(password.Text(), digest)) {
        return AuthenticationOutcome::kUnusable;
    }
    auto payload = tovak::AuthenticatePayload::Make(firstStage, digest);
    tovak::SecureWipe(digest, sizeof digest);
    const auto status = XDEV07_Authenticate(Devices.CurrentUsbIntf.get(), payload.bytes.data(), 0);
    tovak::SecureWipe(payload.bytes.data(), payload.bytes.size());
    if (status == platform::kStatusNoDevice) {
        ShowFailure(Text("IDS_ERR_NOT_FOUND_TOVAK"));
        return AuthenticationOutcome::kDriveGone;
    }
    if (status == platform::kStatusSuccess) {
        return AuthenticationOutcome::kAccepted;
    }
    // The drive tells why through its status record, which it has ready a moment after.
    platform_.clock.SleepSeconds(1);
    tovak::DeviceStatusRecord record;
    const auto readStatus =
        XDEV07_GetDeviceStatus(Devices.CurrentUsbIntf.get(), record.bytes.data(), record.kLength, 0);
    if (readStatus != platform::kStatusSuccess) {
        ErrorMessageBox(readStatus);
        return readStatus == platform::kStatusNoDevice ? AuthenticationOutcome::kDriveGone
                                                       : AuthenticationOutcome::kRefused;
    }
    if (status == platform::kStatusTimeout || status == platform::kStatusIoError) {
        return OutcomeOfLostAnswer(status, firstStage, record);
    }
    return HandleRefusedPassword(firstStage, record);
}

// The request ran out of time or its connection failed, perhaps after the drive had taken the password: the
// drive's state tells. Its sense data does not, since it may speak of an earlier request.
AuthenticationOutcome AppDelegate::OutcomeOfLostAnswer(platform::RequestStatus status,
                                                       bool firstStage,
                                                       const tovak::DeviceStatusRecord& record) {
    const auto state = record.SecurityState();
    if (state == tovak::kStateFullLock) {
        ShowFailure(Text("IDS_ERR_TOVAK_DRIVE_LOST"));
        return AuthenticationOutcome::kDriveLost;
    }
    if (state == tovak::kStateUnlocked || (firstStage && state == tovak::kStateLockedFinalStage)) {
        return AuthenticationOutcome::kAccepted;
    }
    ErrorMessageBox(status);
    return AuthenticationOutcome::kRefused;
}

AuthenticationOutcome AppDelegate::HandleRefusedPassword(bool firstStage, const tovak::DeviceStatusRecord& record) {
    // A drive that lost its key with the last trial may still call the try a wrong password: it is lost all the
    // same, and no further try can help.
    if (record.SecurityState() == tovak::kStateFullLock) {
        ShowFailure(Text("IDS_ERR_TOVAK_DRIVE_LOST"));
        return AuthenticationOutcome::kDriveLost;
    }
    if (record.AuthenticationFailed()) {
        // A wrong second password costs one of the drive's limited trials: the owner is told so. The second
        // password is the one that the final stage asks for when the drive has two.
        const bool secondPassword = !firstStage && record.SecondPasswordEnabled();
        ShowFailure(Text(secondPassword ? "IDS_ERR_AUTHENTICATE_2ND_FAILED" : "IDS_ERR_AUTHENTICATE_FAILED"));
        platform_.clock.SleepSeconds(1);
        return AuthenticationOutcome::kWrongPassword;
    }
    // Any other refusal is shown with its sense data, so that no failure passes silently; the owner may
    // try again.
    ShowCommandFailure(record);
    return AuthenticationOutcome::kRefused;
}

void AppDelegate::AuthenticateCancelAction() {
    TerminateApplication();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/PasswordRules.h"
#include "app/SecretFields.h"
#include "app/SettingsOutlets.h"

namespace {

// Switched on and off together with the choice of two passwords.
constexpr std::string_view kSecondPasswordFields[] = {
    outlets::PS_2ndPasswordText, outlets::PS_Again2ndPasswordText, outlets::PS_2ndPasswordNumberOfTrials};
// Emptied whenever the dialog ends; a new secret field has to be added here too.
constexpr std::string_view kPasswordFields[] = {outlets::PS_1stPasswordText,
                                                outlets::PS_Again1stPasswordText,
                                                outlets::PS_2ndPasswordText,
                                                outlets::PS_Again2ndPasswordText};

// Any tag other than kTagFirstOnly counts as two passwords.
bool TwoPasswordsChosen(const platform::Window& window) {
    return window.SelectedRadioTag(outlets::PS_1stOnlyOr1stAnd2ndRadioButton) != outlets::kTagFirstOnly;
}

// Changes only whether the fields can be used and leaves their text alone, so the checks must not
// rely on disabled fields being empty.
void EnableSecondPasswordFields(platform::Window& window, bool enabled) {
    for (const auto field : kSecondPasswordFields) {
        window.SetEnabled(field, enabled);
    }
}

}  // namespace

// The first setup chooses passwords; a set-up drive changes them.
void AppDelegate::MainSettingsPasswordSettingsAction() {
    if (Flags.InitialSetting) {
        DisplayPasswordSettingsWindow();
    } else {
        DisplayPasswordChangeWindow();
    }
    // Runs after either dialog has ended, since an accepted one changes the password settings and
    // sets Flags.ChangePassword.
    UpdateMainSettingsOKButton();
}

void AppDelegate::DisplayPasswordSettingsWindow() {
    // The radio group's action is attached only when the call reports true, so that reopening the
    // dialog does not attach it again.
    if (LoadWindowOnce(PasswordSettingsWindow,
                       outlets::PasswordSettingsWindow,
                       {{outlets::PS_OKButton, &AppDelegate::PasswordSettingsOKAction},
                        {outlets::PasswordSettingsCancelButton, &AppDelegate::PasswordSettingsCancelAction}})) {
        PasswordSettingsWindow->OnAction(outlets::PS_1stOnlyOr1stAnd2ndRadioButton, [this] {
            if (TwoPasswordsChosen(*PasswordSettingsWindow)) {
                PasswordSettingsUse1stAnd2ndAction();
            } else {
                PasswordSettingsUse1stAction();
            }
        });
    }
    auto& window = *PasswordSettingsWindow;
    auto& chosen = PasswordSettingsParameters;
    TextInputMode = text_input::kPasswordSettings;
    // The radio group must be set before UpdatePasswordSettingsWindow runs, because that method
    // reads the choice from it and not from the stored settings.
    window.SelectRadioTag(outlets::PS_1stOnlyOr1stAnd2ndRadioButton,
                          chosen.Use1stAnd2ndPassword ? outlets::kTagFirstAndSecond : outlets::kTagFirstOnly);
    EnableSecondPasswordFields(window, chosen.Use1stAnd2ndPassword);
    window.SetEnabled(outlets::PS_OKButton, false);
    // What was accepted last comes back confirmed, so a reopened dialog can be accepted at once.
    SetSecretText(window, outlets::PS_1stPasswordText, chosen.strNew1stPassword);
    SetSecretText(window, outlets::PS_Again1stPasswordText, chosen.strNew1stPassword);
    SetSecretText(window, outlets::PS_2ndPasswordText, chosen.strNew2ndPassword);
    SetSecretText(window, outlets::PS_Again2ndPasswordText, chosen.strNew2ndPassword);
    // Zero means that no number is stored, as after accepting one password with an empty trials
    // field.
    if (chosen.NumberOfTrials != 0) {
        window.SetText(outlets::PS_2ndPasswordNumberOfTrials, std::to_string(chosen.NumberOfTrials));
    }
    // Judges the stored values just filled in; without it OK would stay off when the dialog opens.
    UpdatePasswordSettingsWindow();
    // Cancelling skips this block, so a changed radio choice or typed text never reaches the
    // stored settings.
    if (window.RunModal() == platform::kModalOk) {
        Flags.ChangePassword = true;
        chosen.Use1stAnd2ndPassword = TwoPasswordsChosen(window);
        // Kept in both modes; the commit ignores the second password and the trials with one password.
        chosen.strNew1stPassword = TakeSecretText(window, outlets::PS_1stPasswordText);
        chosen.strNew2ndPassword = TakeSecretText(window, outlets::PS_2ndPasswordText);
        // With two passwords OK has required 1 to 99 here. With one, the field goes unchecked, and
        // text without leading digits is stored as 0.
        chosen.NumberOfTrials = password_rules::LeadingNumber(window, outlets::PS_2ndPasswordNumberOfTrials);
    }
    // Must come after the passwords have been read above, and runs on Cancel as well.
    EmptySecretFields(window, kPasswordFields);
    TextInputMode = text_input::kMainSettings;
    window.Close();
}

void AppDelegate::UpdatePasswordSettingsWindow() {
    auto& window = *PasswordSettingsWindow;
    // The choice comes from the window because the stored one changes only once OK is accepted.
    const bool two = TwoPasswordsChosen(window);
    EnableSecondPasswordFields(window, two);
    const bool firstOk =
        password_rules::IsConfirmed(window, outlets::PS_1stPasswordText, outlets::PS_Again1stPasswordText);
    // With one password the second half is skipped, so leftover text such as an unconfirmed second
    // password cannot block OK. With two, a matching pair and "5" trials pass, while "0" trials do
    // not.
    const bool secondOk =
        !two || (password_rules::IsConfirmed(window, outlets::PS_2ndPasswordText, outlets::PS_Again2ndPasswordText) &&
                 password_rules::TrialsInRange(window, outlets::PS_2ndPasswordNumberOfTrials));
    window.SetEnabled(outlets::PS_OKButton, firstOk && secondOk);
}

// Both radio actions run the same update, which finds out for itself which choice is selected.
void AppDelegate::PasswordSettingsUse1stAction() {
    UpdatePasswordSettingsWindow();
}

void AppDelegate::PasswordSettingsUse1stAnd2ndAction() {
    UpdatePasswordSettingsWindow();
}

// Stores nothing itself: the modal run ends and DisplayPasswordSettingsWindow reads the fields.
void AppDelegate::PasswordSettingsOKAction() {
    PasswordSettingsWindow->StopModal(platform::kModalOk);
}

// Ends the run with a value other than kModalOk, so the settings stay as they were.
void AppDelegate::PasswordSettingsCancelAction() {
    PasswordSettingsWindow->StopModal(platform::kModalCancel);
}

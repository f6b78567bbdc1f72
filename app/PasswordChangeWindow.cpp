// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/PasswordRules.h"
#include "app/SecretFields.h"
#include "app/SettingsOutlets.h"

namespace {

// These fields are greyed out together when the drive uses one password. The trials field belongs
// here because the number of trials counts for the second password only.
constexpr std::string_view kSecondPasswordFields[] = {outlets::PC_Current2ndPasswordText,
                                                      outlets::PC_New2ndPasswordText,
                                                      outlets::PC_AgainNew2ndPasswordText,
                                                      outlets::PC_2ndPasswordNumberOfTrials};
// Every field that can hold a secret belongs in this list, because it is what the dialog empties
// when it ends. The number of trials is no secret and is left out.
constexpr std::string_view kPasswordFields[] = {outlets::PC_Current1stPasswordText,
                                                outlets::PC_New1stPasswordText,
                                                outlets::PC_AgainNew1stPasswordText,
                                                outlets::PC_Current2ndPasswordText,
                                                outlets::PC_New2ndPasswordText,
                                                outlets::PC_AgainNew2ndPasswordText};

}  // namespace

// The number of passwords is the drive's and is only shown; the owner types the current passwords and the
// new ones.
void AppDelegate::DisplayPasswordChangeWindow() {
    // The window has to be loaded before the reference to it is taken below. Both button actions
    // end the modal run that this method starts further down.
    LoadWindowOnce(PasswordChangeWindow,
                   outlets::PasswordChangeWindow,
                   {{outlets::PC_OKButton, &AppDelegate::PasswordChangeOKAction},
                    {outlets::PasswordChangeCancelButton, &AppDelegate::PasswordChangeCancelAction}});
    auto& window = *PasswordChangeWindow;
    auto& chosen = PasswordSettingsParameters;
    // The mode holds for as long as the dialog is up and goes back to the main settings at the
    // end, so a return added in between would leave it wrong.
    TextInputMode = text_input::kPasswordChange;
    window.SelectRadioTag(outlets::PC_1stOnlyOr1stAnd2ndRadioButton,
                          chosen.Use1stAnd2ndPassword ? outlets::kTagFirstAndSecond : outlets::kTagFirstOnly);
    for (const auto field : kSecondPasswordFields) {
        window.SetEnabled(field, chosen.Use1stAnd2ndPassword);
    }
    window.SetEnabled(outlets::PC_1stOnlyOr1stAnd2ndRadioButton, false);
    window.SetEnabled(outlets::PC_OKButton, false);
    // The stored new passwords fill both the entry and its confirmation, so a reopened dialog
    // counts them as confirmed without retyping.
    SetSecretText(window, outlets::PC_Current1stPasswordText, chosen.strCurrent1stPassword);
    SetSecretText(window, outlets::PC_New1stPasswordText, chosen.strNew1stPassword);
    SetSecretText(window, outlets::PC_AgainNew1stPasswordText, chosen.strNew1stPassword);
    SetSecretText(window, outlets::PC_Current2ndPasswordText, chosen.strCurrent2ndPassword);
    SetSecretText(window, outlets::PC_New2ndPasswordText, chosen.strNew2ndPassword);
    SetSecretText(window, outlets::PC_AgainNew2ndPasswordText, chosen.strNew2ndPassword);
    // Zero stands for no number stored, and it is outside the allowed 1 to 99, so it is not shown.
    if (chosen.NumberOfTrials != 0) {
        window.SetText(outlets::PC_2ndPasswordNumberOfTrials, std::to_string(chosen.NumberOfTrials));
    }
    // OK was switched off above; this call judges the filled fields and switches it on if they
    // pass. It must follow the filling and precede the modal run.
    UpdatePasswordChangeWindow();
    // RunModal gives back the value that the OK or Cancel action passed to StopModal. Anything but
    // kModalOk leaves the stored passwords and the flag untouched.
    if (window.RunModal() == platform::kModalOk) {
        // The number of passwords stays the drive's: the radio group is only shown.
        Flags.ChangePassword = true;
        // The fields must be read before they are emptied below. The confirmations are not read,
        // since OK needs them equal to their entries.
        chosen.strCurrent1stPassword = TakeSecretText(window, outlets::PC_Current1stPasswordText);
        chosen.strNew1stPassword = TakeSecretText(window, outlets::PC_New1stPasswordText);
        chosen.strCurrent2ndPassword = TakeSecretText(window, outlets::PC_Current2ndPasswordText);
        chosen.strNew2ndPassword = TakeSecretText(window, outlets::PC_New2ndPasswordText);
        chosen.NumberOfTrials = password_rules::LeadingNumber(window, outlets::PC_2ndPasswordNumberOfTrials);
    }
    // Runs after OK and Cancel alike, so no password stays behind in the window's fields.
    EmptySecretFields(window, kPasswordFields);
    TextInputMode = text_input::kMainSettings;
    window.Close();
}

// The current passwords are judged by the drive at the commit; here they need only be password text.
void AppDelegate::UpdatePasswordChangeWindow() {
    auto& window = *PasswordChangeWindow;
    // Taken from the stored settings, as the owner cannot switch the radio group in this dialog.
    const bool two = PasswordSettingsParameters.Use1stAnd2ndPassword;
    const bool currentOk = password_rules::HoldsPassword(window, outlets::PC_Current1stPasswordText) &&
                           (!two || password_rules::HoldsPassword(window, outlets::PC_Current2ndPasswordText));
    const bool newOk =
        password_rules::IsConfirmed(window, outlets::PC_New1stPasswordText, outlets::PC_AgainNew1stPasswordText) &&
        (!two ||
         password_rules::IsConfirmed(window, outlets::PC_New2ndPasswordText, outlets::PC_AgainNew2ndPasswordText));
    // With one password the trials text is not looked at. With two, "99" passes, while "100" keeps
    // OK off even if all passwords are fine.
    const bool trialsOk = !two || password_rules::TrialsInRange(window, outlets::PC_2ndPasswordNumberOfTrials);
    window.SetEnabled(outlets::PC_OKButton, currentOk && newOk && trialsOk);
}

// Only ends the modal run; DisplayPasswordChangeWindow then stores what was typed.
void AppDelegate::PasswordChangeOKAction() {
    PasswordChangeWindow->StopModal(platform::kModalOk);
}

void AppDelegate::PasswordChangeCancelAction() {
    PasswordChangeWindow->StopModal(platform::kModalCancel);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The window of a drive that is already unlocked when the program finds it: leave it as it is, log it off,
// or open its settings.
#include "app/AccessOutlets.h"
#include "app/AppDelegate.h"

void AppDelegate::DisplayUnlockingWindow() {
    LoadWindowOnce(UnlockingWindow,
                   outlets::UnlockingWindow,
                   {{outlets::UnlockingCancel, &AppDelegate::UnlockingCancelAction},
                    {outlets::UnlockingLogOff, &AppDelegate::UnlockingLogOffAction},
                    {outlets::UnlockingSetup, &AppDelegate::UnlockingSetupAction}});
    ShowWindow(*UnlockingWindow);
}

void AppDelegate::UnlockingCancelAction() {
    TerminateApplication();
}

void AppDelegate::UnlockingLogOffAction() {
    LogOffAndQuit();
}

void AppDelegate::UnlockingSetupAction() {
    UnlockingWindow->Close();
    DisplayMainSettingsWindow(MainSettingsDisplay::kFirstDisplay);
}

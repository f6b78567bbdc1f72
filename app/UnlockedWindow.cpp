// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AccessOutlets.h"
#include "app/AppDelegate.h"

void AppDelegate::DisplayUnlockedWindow() {
    LoadWindowOnce(UnlockedWindow,
                   outlets::UnlockedWindow,
                   {{outlets::UnlockedOK, &AppDelegate::UnlockedOKAction},
                    {outlets::UnlockedLogOff, &AppDelegate::UnlockedLogOffAction},
                    {outlets::UnlockedSetup, &AppDelegate::UnlockedSetupAction}});
    ShowWindow(*UnlockedWindow);
}

void AppDelegate::UnlockedOKAction() {
    TerminateApplication();
}

void AppDelegate::UnlockedLogOffAction() {
    LogOffAndQuit();
}

void AppDelegate::UnlockedSetupAction() {
    UnlockedWindow->Close();
    DisplayMainSettingsWindow(MainSettingsDisplay::kFirstDisplay);
}

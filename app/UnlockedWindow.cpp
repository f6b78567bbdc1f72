// SPDX-License-Identifier: GPL-3.0-or-later
// The window shown after this program has unlocked the drive: leave it unlocked, log it off, or open its
// settings.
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

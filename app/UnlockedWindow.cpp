// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"

void AppDelegate::DisplayUnlockedWindow() {
    LoadWindowOnce(UnlockedWindow,
                   "UnlockedWindow",
                   {{"UnlockedOK", &AppDelegate::UnlockedOKAction},
                    {"UnlockedLogOff", &AppDelegate::UnlockedLogOffAction},
                    {"UnlockedSetup", &AppDelegate::UnlockedSetupAction}});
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
    DisplayMainSettingsWindow(0);
}

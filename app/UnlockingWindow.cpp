// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"

void AppDelegate::DisplayUnlockingWindow() {
    LoadWindowOnce(UnlockingWindow,
                   "UnlockingWindow",
                   {{"UnlockingCancel", &AppDelegate::UnlockingCancelAction},
                    {"UnlockingLogOff", &AppDelegate::UnlockingLogOffAction},
                    {"UnlockingSetup", &AppDelegate::UnlockingSetupAction}});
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
    DisplayMainSettingsWindow(0);
}

#include "app/AppDelegate.h"

void AppDelegate::LoadUnlockingWindow() {
    if (UnlockingWindow) {
        return;
    }
    UnlockingWindow = platform_.toolkit.LoadWindow("UnlockingWindow");
    UnlockingWindow->OnAction("UnlockingCancel", [this] { UnlockingCancelAction(); });
    UnlockingWindow->OnAction("UnlockingLogOff", [this] { UnlockingLogOffAction(); });
    UnlockingWindow->OnAction("UnlockingSetup", [this] { UnlockingSetupAction(); });
}

void AppDelegate::DisplayUnlockingWindow() {
    LoadUnlockingWindow();
    UnlockingWindow->Center();
    UnlockingWindow->BringToFront();
}

void AppDelegate::UnlockingCancelAction() {
    TerminateApplication();
}

void AppDelegate::UnlockingLogOffAction() {
    Logout();
    TerminateApplication();
}

void AppDelegate::UnlockingSetupAction() {
    UnlockingWindow->Close();
    DisplayMainSettingsWindow(0);
}

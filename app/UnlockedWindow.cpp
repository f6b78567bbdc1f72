#include "app/AppDelegate.h"

void AppDelegate::LoadUnlockedWindow() {
    if (UnlockedWindow) {
        return;
    }
    UnlockedWindow = platform_.toolkit.LoadWindow("UnlockedWindow");
    UnlockedWindow->OnAction("UnlockedOK", [this] { UnlockedOKAction(); });
    UnlockedWindow->OnAction("UnlockedLogOff", [this] { UnlockedLogOffAction(); });
    UnlockedWindow->OnAction("UnlockedSetup", [this] { UnlockedSetupAction(); });
}

void AppDelegate::DisplayUnlockedWindow() {
    LoadUnlockedWindow();
    UnlockedWindow->Center();
    UnlockedWindow->BringToFront();
}

void AppDelegate::UnlockedOKAction() {
    TerminateApplication();
}

void AppDelegate::UnlockedLogOffAction() {
    Logout();
    TerminateApplication();
}

void AppDelegate::UnlockedSetupAction() {
    UnlockedWindow->Close();
    DisplayMainSettingsWindow(0);
}

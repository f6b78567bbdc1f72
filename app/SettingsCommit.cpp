#include "app/AppDelegate.h"

// Placeholder until the commit lands: the main settings window's buttons say so instead of doing nothing.
void AppDelegate::MainSettingsOKAction() {
    ShowNotice(Text("IDS_SETUP_NOT_AVAILABLE"));
}

bool AppDelegate::TovakInitializeSettings() {
    return false;
}

bool AppDelegate::TovakChangeSettings() {
    return false;
}

void AppDelegate::TovakSettingOKAction() {
    TerminateApplication();
}

void AppDelegate::MainSettingsClearAllAction() {
    ShowNotice(Text("IDS_SETUP_NOT_AVAILABLE"));
}

void AppDelegate::MainSettingsAutoClearEraseAction() {
    ShowNotice(Text("IDS_SETUP_NOT_AVAILABLE"));
}

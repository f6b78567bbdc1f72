#include "app/AppDelegate.h"

// Setting a drive up is not part of this version: say so rather than open nothing.
void AppDelegate::DisplayMainSettingsWindow(int /*mode*/) {
    ShowNotice(Text("IDS_SETUP_NOT_AVAILABLE"));
    TerminateApplication();
}

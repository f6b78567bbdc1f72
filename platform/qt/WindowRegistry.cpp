// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/WindowRegistry.h"

#include <QDialog>

#include "ui_AreaSettingsWindow.h"
#include "ui_AuthenticateWindow.h"
#include "ui_EncryptionKeyWindow.h"
#include "ui_MainSettingsWindow.h"
#include "ui_PasswordChangeWindow.h"
#include "ui_PasswordSettingsWindow.h"
#include "ui_SelectTovakWindow.h"
#include "ui_TovakSettingWindow.h"
#include "ui_UnlockedWindow.h"
#include "ui_UnlockingWindow.h"

namespace platform {

// Pairs each window's name with a factory for its designed form, so that a caller picks a window
// by text and owns the dialog that the factory returns. Making the table builds no widget: its
// entries hold only functions, and a QApplication has to exist by the time one of them is called.
const WindowRegistry& ApplicationWindows() {
    // Made on the first call and shared by later ones. The names must differ: a map keeps one
    // entry for equal keys and drops the other without an error.
    static const WindowRegistry windows = {
        {"AreaSettingsWindow", &BuildDesignedWindow<Ui::AreaSettingsWindow, QDialog>},
        {"AuthenticateWindow", &BuildDesignedWindow<Ui::AuthenticateWindow, QDialog>},
        {"EncryptionKeyWindow", &BuildDesignedWindow<Ui::EncryptionKeyWindow, QDialog>},
        {"MainSettingsWindow", &BuildDesignedWindow<Ui::MainSettingsWindow, QDialog>},
        {"PasswordChangeWindow", &BuildDesignedWindow<Ui::PasswordChangeWindow, QDialog>},
        {"PasswordSettingsWindow", &BuildDesignedWindow<Ui::PasswordSettingsWindow, QDialog>},
        {"SelectTovakWindow", &BuildDesignedWindow<Ui::SelectTovakWindow, QDialog>},
        {"TovakSettingWindow", &BuildDesignedWindow<Ui::TovakSettingWindow, QDialog>},
        {"UnlockedWindow", &BuildDesignedWindow<Ui::UnlockedWindow, QDialog>},
        {"UnlockingWindow", &BuildDesignedWindow<Ui::UnlockingWindow, QDialog>},
    };
    return windows;
}

}  // namespace platform

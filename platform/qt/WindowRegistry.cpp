#include "platform/qt/WindowRegistry.h"

#include <QDialog>

#include "ui_AuthenticateWindow.h"
#include "ui_SelectTovakWindow.h"
#include "ui_UnlockedWindow.h"
#include "ui_UnlockingWindow.h"

namespace platform {

const WindowRegistry& ApplicationWindows() {
    static const WindowRegistry windows = {
        {"AuthenticateWindow", &BuildDesignedWindow<Ui::AuthenticateWindow, QDialog>},
        {"SelectTovakWindow", &BuildDesignedWindow<Ui::SelectTovakWindow, QDialog>},
        {"UnlockedWindow", &BuildDesignedWindow<Ui::UnlockedWindow, QDialog>},
        {"UnlockingWindow", &BuildDesignedWindow<Ui::UnlockingWindow, QDialog>},
    };
    return windows;
}

}  // namespace platform

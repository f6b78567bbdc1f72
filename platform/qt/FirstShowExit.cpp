// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/FirstShowExit.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdlib>

namespace platform {
namespace {

// Watches every object of the application for the first paint event.
class FirstPaintExit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && !exitQueued_) {
            exitQueued_ = true;
            // Queued: the paint of the whole window, and its flush to the screen, finish first.
            QMetaObject::invokeMethod(
                this, [] { std::_Exit(0); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool exitQueued_ = false;
};

}  // namespace

void ExitOnFirstShowWhenAsked() {
    if (qEnvironmentVariableIntValue("TOVAK_EXIT_ON_FIRST_SHOW") != 1) {
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new FirstPaintExit(app));
}

}  // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/qt/QtTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>

#include "platform/qt/QtStringTable.h"

namespace qt_testing {

// Helps tests drive Qt widgets: one shared application, a timer that finds and handles a modal
// widget while the test is blocked in its event loop, and a button click by label.
QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "qt_toolkit_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own statics (the test input devices among them) may be gone by the time it would be.
    static auto* app = new QApplication(argc, argv);
    static const bool translated = platform::InstallTranslations(*app);
    EXPECT_TRUE(translated);
    return *app;
}

WhenModalOpens::WhenModalOpens(std::function<void(QWidget&)> act, std::function<bool()> ready) {
    poll_.setInterval(1);
    QObject::connect(&poll_, &QTimer::timeout, [this, act = std::move(act), ready = std::move(ready)] {
        QWidget* modal = QApplication::activeModalWidget();
        // While `ready` is false the timer keeps running, so the check is repeated at the next
        // tick.
        if (acted_ || modal == nullptr || !ready()) {
            return;
        }
        // The flag and the stop come before `act`, which may run an event loop of its own in which
        // the timer would otherwise fire again.
        acted_ = true;
        poll_.stop();
        act(*modal);
    });
    poll_.start();
}

void ClickButtonLabelled(QWidget& box, const QString& label) {
    for (QAbstractButton* button : box.findChildren<QAbstractButton*>()) {
        if (button->text() == label) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button labelled " << label.toStdString();
}

}  // namespace qt_testing

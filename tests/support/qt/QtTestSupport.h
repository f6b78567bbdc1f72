// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <functional>

namespace qt_testing {

// The one application object of these tests, created on first use, with the embedded translations installed.
QApplication& TestApplication();

// While alive, watches for a modal widget (an alert, or a window in a modal run) and acts on it once, as soon
// as `ready` holds.
class WhenModalOpens {
public:
    explicit WhenModalOpens(
        std::function<void(QWidget&)> act, std::function<bool()> ready = [] { return true; });

private:
    QTimer poll_;
    bool acted_ = false;
};

// Clicks the button of a message box that reads `label`; fails the test when it has none.
void ClickButtonLabelled(QWidget& box, const QString& label);

}  // namespace qt_testing

// SPDX-License-Identifier: GPL-3.0-or-later
// The floor that the application's start-up is measured against: a Qt Widgets program that shows one small
// window (a label and a button) and does nothing else. Like the application, it ends at its first paint when
// TOVAK_EXIT_ON_FIRST_SHOW=1 is set.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/FirstShowExit.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::ExitOnFirstShowWhenAsked();
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("No drive was found.")));
    layout->addWidget(new QPushButton(QStringLiteral("OK")));
    window.show();
    return QApplication::exec();
}

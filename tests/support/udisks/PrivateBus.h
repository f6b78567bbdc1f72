// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/TempDir.h"

namespace udisks_test {

// A D-Bus daemon of the test's own, listening in a temporary folder, stopped with everything connected to
// it when the object goes.
class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Starts the daemon and waits until it listens. Returns false when it cannot be started.
    bool Start();
    // A new connection to the bus, known to Qt by `name`.
    QDBusConnection Connect(const QString& name);

private:
    testing_support::TempDir folder_;
    QProcess daemon_;
    QString address_;
    QStringList connections_;
};

}  // namespace udisks_test

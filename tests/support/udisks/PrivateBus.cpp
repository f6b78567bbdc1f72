// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/udisks/PrivateBus.h"

namespace udisks_test {

namespace {

// Runs a D-Bus daemon as a child process on a socket in the object's own folder and hands out
// named connections to it. Start must succeed before Connect, which uses the address that the
// daemon printed; the destructor closes those connections before it ends the daemon.
constexpr int kDaemonWaitMs = 10'000;

}  // namespace

PrivateBus::~PrivateBus() {
    for (const QString& name : connections_) {
        QDBusConnection::disconnectFromBus(name);
    }
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        // A daemon that does not end within the wait is killed, so the destructor may block for up
        // to twice kDaemonWaitMs, about 20 seconds.
        if (!daemon_.waitForFinished(kDaemonWaitMs)) {
            daemon_.kill();
            daemon_.waitForFinished(kDaemonWaitMs);
        }
    }
}

bool PrivateBus::Start() {
    const QString socket = QString::fromStdString((folder_ / "bus").string());
    daemon_.setProgram(QStringLiteral(TOVAK_DBUS_DAEMON));
    daemon_.setArguments({QStringLiteral("--config-file=" TOVAK_PRIVATE_BUS_CONFIG),
                          QStringLiteral("--address=unix:path=") + socket,
                          QStringLiteral("--print-address"),
                          QStringLiteral("--nofork")});
    // The daemon's warnings (such as not being allowed to raise its file limit) are of no interest.
    daemon_.setStandardErrorFile(QProcess::nullDevice());
    daemon_.start();
    if (!daemon_.waitForStarted(kDaemonWaitMs)) {
        return false;
    }
    // The daemon prints its address once it listens.
    while (!daemon_.canReadLine()) {
        // The limit holds for each wait for output, not for the whole line.
        if (!daemon_.waitForReadyRead(kDaemonWaitMs)) {
            return false;
        }
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return !address_.isEmpty();
}

QDBusConnection PrivateBus::Connect(const QString& name) {
    connections_.append(name);
    return QDBusConnection::connectToBus(address_, name);
}

}  // namespace udisks_test

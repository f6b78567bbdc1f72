#include "platform/qt/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QLocalSocket>
#include <QWidget>

namespace platform {
namespace {

constexpr int kConnectMilliseconds = 500;
constexpr char kShowRequest[] = "show\n";

}  // namespace

SingleInstance::SingleInstance(const QString& name, const QString& folder)
    : socketPath_(QDir(folder).filePath(name + ".socket")),
      lock_(std::make_unique<QLockFile>(QDir(folder).filePath(name + ".lock"))) {
    // A lock left by a copy that crashed is taken over: QLockFile checks whether its process still runs.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock() && AskRunningCopyToShow()) {
        return;
    }
    // Either the lock is ours, or its holder does not listen (a process that took over the dead copy's
    // number): this copy runs, as the only one that can answer.
    first_ = true;
    Listen();
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::AskRunningCopyToShow() const {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(kConnectMilliseconds)) {
        return false;
    }
    socket.write(kShowRequest);
    socket.waitForBytesWritten(kConnectMilliseconds);
    socket.disconnectFromServer();
    return true;
}

// Only this user may reach the socket; the lock held guarantees that a socket file left behind is stale.
void SingleInstance::Listen() {
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        server_.reset();  // a second start then simply runs beside this one
        return;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [server = server_.get()] {
        while (QLocalSocket* peer = server->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            RaiseVisibleWindows();
        }
    });
}

void RaiseVisibleWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            window->showNormal();
            window->raise();
            window->activateWindow();
        }
    }
}

}  // namespace platform

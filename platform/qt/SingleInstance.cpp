// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <optional>

namespace platform {
namespace {

constexpr char kShowRequest[] = "show\n";
constexpr int kPendingRequests = 4;

// The socket's address, or nothing when the path does not fit in one.
std::optional<sockaddr_un> SocketAddress(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return address;
}

}  // namespace

// Plain system calls rather than Qt's lock file and local server: those write the lock to disk and take a
// tenth of the application's start-up.
SingleInstance::SingleInstance(const QString& name, const QString& folder)
    : socketPath_(QFile::encodeName(QDir(folder).filePath(name + ".socket"))) {
    const QByteArray lockPath = QFile::encodeName(QDir(folder).filePath(name + ".lock"));
    lockFile_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const bool locked = lockFile_ >= 0 && ::flock(lockFile_, LOCK_EX | LOCK_NB) == 0;
    if (!locked && AskRunningCopyToShow()) {
        return;
    }
    // Either the lock is ours (a copy that crashed holds it no longer), or the lock file cannot be had or its
    // holder does not answer: this copy runs, as the only one that can answer.
    first_ = true;
    Listen();
}

SingleInstance::~SingleInstance() {
    requests_.reset();
    if (server_ >= 0) {
        ::close(server_);
        ::unlink(socketPath_.constData());
    }
    if (lockFile_ >= 0) {
        ::close(lockFile_);
    }
}

bool SingleInstance::AskRunningCopyToShow() const {
    const auto address = SocketAddress(socketPath_);
    if (!address) {
        return false;
    }
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (peer < 0) {
        return false;
    }
    const std::size_t requestLength = sizeof kShowRequest - 1;
    const bool asked = ::connect(peer, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0 &&
                       ::send(peer, kShowRequest, requestLength, MSG_NOSIGNAL) == static_cast<ssize_t>(requestLength);
    ::close(peer);
    return asked;
}

// Only this user may reach the socket (the runtime folder is theirs alone, and the socket is made so too);
// the lock held guarantees that a socket file left behind is stale.
void SingleInstance::Listen() {
    const auto address = SocketAddress(socketPath_);
    if (!address) {
        return;  // a second start then simply runs beside this one
    }
    ::unlink(socketPath_.constData());
    server_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const bool listening =
        server_ >= 0 && ::bind(server_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0 &&
        ::chmod(socketPath_.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(server_, kPendingRequests) == 0;
    if (!listening) {
        if (server_ >= 0) {
            ::close(server_);
            server_ = -1;
        }
        return;
    }
    requests_ = std::make_unique<QSocketNotifier>(server_, QSocketNotifier::Read);
    QObject::connect(requests_.get(), &QSocketNotifier::activated, requests_.get(), [this] { AnswerRequests(); });
}

// Every waiting start is a request to come to the front; what it sent does not matter.
void SingleInstance::AnswerRequests() {
    bool asked = false;
    for (int peer = 0; (peer = ::accept4(server_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        ::close(peer);
        asked = true;
    }
    if (asked) {
        RaiseVisibleWindows();
    }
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

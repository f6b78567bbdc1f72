// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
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
constexpr time_t kAnswerTimeoutSeconds = 1;
// How long a start waits for the lock's holder to listen: 20 pauses of 10 ms.
constexpr int kHolderStartTries = 20;
constexpr useconds_t kHolderStartPauseMicroseconds = 10000;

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
    // A copy may listen without the lock (it took over from a holder that did not answer), so even the
    // lock's new holder asks first.
    auto reach = AskRunningCopyToShow();
    if (!locked && reach == Reach::kNobodyListens) {
        reach = WaitForHolderToListen();
    }
    if (reach == Reach::kAnswered) {
        return;
    }
    // Nobody listens: either the lock is ours (a copy that crashed holds it no longer), or its holder does
    // not answer. This copy runs, as the only one that can answer. A socket that could not be tried at all
    // is left alone: it may belong to a live copy.
    first_ = true;
    if (reach == Reach::kNobodyListens) {
        Listen();
    }
}

SingleInstance::~SingleInstance() {
    requests_.reset();
    for (auto& [peer, notifier] : peers_) {
        notifier.reset();
        ::close(peer);
    }
    if (server_ >= 0) {
        ::close(server_);
        ::unlink(socketPath_.constData());
    }
    if (lockFile_ >= 0) {
        ::close(lockFile_);
    }
}

// A copy that is reached never runs beside the one it reached, whether or not its request then gets through:
// that one is alive, and may only be busy or ending.
SingleInstance::Reach SingleInstance::AskRunningCopyToShow() const {
    const auto address = SocketAddress(socketPath_);
    if (!address) {
        return Reach::kUnreachable;
    }
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (peer < 0) {
        return Reach::kUnreachable;
    }
    // A copy that takes no connections (its queue is full) must not hold this start up for long.
    const timeval timeout{kAnswerTimeoutSeconds, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    Reach reach = Reach::kAnswered;
    if (::connect(peer, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
        ::send(peer, kShowRequest, sizeof kShowRequest - 1, MSG_NOSIGNAL);
    } else if (errno == ENOENT || errno == ECONNREFUSED) {
        reach = Reach::kNobodyListens;
    } else if (errno != EAGAIN) {
        reach = Reach::kUnreachable;
    }
    ::close(peer);
    return reach;
}

// The lock's holder takes the lock a moment before it listens: a start in that moment waits for it.
SingleInstance::Reach SingleInstance::WaitForHolderToListen() const {
    auto reach = Reach::kNobodyListens;
    for (int tries = 0; tries < kHolderStartTries && reach == Reach::kNobodyListens; ++tries) {
        ::usleep(kHolderStartPauseMicroseconds);
        reach = AskRunningCopyToShow();
    }
    return reach;
}

// Only this user may reach the socket (the runtime folder is theirs alone, and the socket is made so too).
// The socket file replaced is one that nobody listens on.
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
    QObject::connect(requests_.get(), &QSocketNotifier::activated, requests_.get(), [this] { TakeConnections(); });
}

// Each connection is kept until its request has come, so that a start that sends a moment after it connected
// is heard rather than cut off.
void SingleInstance::TakeConnections() {
    for (int peer = 0; (peer = ::accept4(server_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
        auto notifier = std::make_unique<QSocketNotifier>(peer, QSocketNotifier::Read);
        QObject::connect(
            notifier.get(), &QSocketNotifier::activated, notifier.get(), [this, peer] { ReadRequest(peer); });
        peers_.emplace(peer, std::move(notifier));
    }
}

// Every start that reached this copy asks it to come to the front; what it sent does not matter. Its request
// is complete with its line's end, or when it closes its end.
void SingleInstance::ReadRequest(int peer) {
    char received[64];
    ssize_t length = 0;
    bool complete = false;
    while ((length = ::recv(peer, received, sizeof received, 0)) > 0) {
        complete = complete || std::memchr(received, '\n', static_cast<std::size_t>(length)) != nullptr;
    }
    if (!complete && length < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;  // the rest is still on its way
    }
    const auto found = peers_.find(peer);
    // The notifier that called this is deleted once it has returned.
    found->second.release()->deleteLater();
    peers_.erase(found);
    ::close(peer);
    RaiseVisibleWindows();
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

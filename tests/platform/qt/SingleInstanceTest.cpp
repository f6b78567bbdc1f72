// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/qt/SingleInstance.h"
#include "support/TempDir.h"
#include "support/qt/QtTestSupport.h"

namespace {

using platform::SingleInstance;

const QString kName = QStringLiteral("org.tovak.Test");

class SingleInstanceTest : public ::testing::Test {
protected:
    QString Folder() const { return QString::fromStdString(folder_.Path().string()); }
    std::string File(const char* suffix) const { return (folder_ / (kName.toStdString() + suffix)).string(); }

    // Runs the event loop until `done` holds or `milliseconds` have passed.
    static bool ProcessEventsUntil(const std::function<bool()>& done, int milliseconds = 1000) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return done();
    }

    static sockaddr_un AddressOf(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        return address;
    }
    // A connected socket, or -1.
    static int ConnectTo(const std::string& path) {
        const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto address = AddressOf(path);
        if (::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(peer);
            return -1;
        }
        return peer;
    }
    // A listening socket, or -1.
    static int ListenOn(const std::string& path) {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto address = AddressOf(path);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 8) != 0) {
            ::close(listener);
            return -1;
        }
        return listener;
    }

    QApplication& app_ = qt_testing::TestApplication();
    testing_support::TempDir folder_;
};

TEST_F(SingleInstanceTest, ASecondStartAsksTheFirstToComeToTheFrontAndEnds) {
    const SingleInstance first(kName, Folder());
    ASSERT_TRUE(first.IsFirst());
    QDialog window;
    window.showMinimized();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.isMinimized(); }));

    const SingleInstance second(kName, Folder());

    EXPECT_FALSE(second.IsFirst());
    EXPECT_TRUE(ProcessEventsUntil([&] { return !window.isMinimized(); }));
}

// A second copy that connects and sends its request a moment later is heard: the first reads the request
// before it lets the connection go.
TEST_F(SingleInstanceTest, ARequestSentAMomentAfterTheConnectionIsHeard) {
    const SingleInstance first(kName, Folder());
    ASSERT_TRUE(first.IsFirst());
    QDialog window;
    window.showMinimized();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.isMinimized(); }));

    const int peer = ConnectTo(File(".socket"));
    ASSERT_GE(peer, 0);
    // The first copy takes the connection meanwhile.
    ProcessEventsUntil([] { return false; }, 100);
    const char request[] = "show\n";
    EXPECT_EQ(::send(peer, request, sizeof request - 1, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof request - 1))
        << std::strerror(errno);
    ::close(peer);

    EXPECT_TRUE(ProcessEventsUntil([&] { return !window.isMinimized(); }));
}

// Only a socket that nobody listens on may be taken over. Here a copy listens without the lock (it started
// while a hung holder kept it): a later start that finds the lock free still reaches that copy, never runs
// beside it, and leaves its socket alone, so that the starts after it reach it too.
TEST_F(SingleInstanceTest, ACopyThatReachesALiveOneNeverRunsNorTakesItsSocket) {
    const int listener = ListenOn(File(".socket"));
    ASSERT_GE(listener, 0);

    for (int start = 0; start < 2; ++start) {
        const SingleInstance later(kName, Folder());
        EXPECT_FALSE(later.IsFirst()) << start;
    }
    const int peer = ConnectTo(File(".socket"));
    EXPECT_GE(peer, 0) << "the live copy's socket is still there";
    ::close(peer);
    ::close(listener);
}

TEST_F(SingleInstanceTest, TheLockGoesWithTheCopyThatHeldIt) {
    { const SingleInstance first(kName, Folder()); }

    const SingleInstance next(kName, Folder());

    EXPECT_TRUE(next.IsFirst());
}

// A copy that crashed leaves its lock file, no longer locked, and its socket file, with nobody listening.
TEST_F(SingleInstanceTest, TheFilesOfACopyThatCrashedDoNotStopTheNextStart) {
    std::ofstream(File(".lock")) << "4242\n";
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, File(".socket").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);

    const SingleInstance next(kName, Folder());
    ASSERT_TRUE(next.IsFirst());
    const SingleInstance second(kName, Folder());

    EXPECT_FALSE(second.IsFirst());  // the next start listens on a fresh socket
}

// The lock is held, but by a copy that does not answer (hung, or without its socket): this start runs.
TEST_F(SingleInstanceTest, AHolderThatDoesNotAnswerLetsTheStartRun) {
    const int held = ::open(File(".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    const SingleInstance start(kName, Folder());

    EXPECT_TRUE(start.IsFirst());
    ::close(held);
}

}  // namespace

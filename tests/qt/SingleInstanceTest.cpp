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
#include <cstring>
#include <fstream>

#include "QtTestSupport.h"
#include "platform/qt/SingleInstance.h"
#include "support/TempDir.h"

namespace {

using platform::SingleInstance;

const QString kName = QStringLiteral("org.tovak.Test");

class SingleInstanceTest : public ::testing::Test {
protected:
    QString Folder() const { return QString::fromStdString(folder_.Path().string()); }
    std::string File(const char* suffix) const { return (folder_ / (kName.toStdString() + suffix)).string(); }

    // Runs the event loop until `done` holds or a second has passed.
    static bool ProcessEventsUntil(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return done();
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

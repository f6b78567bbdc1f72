// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QtTest/QTest>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/QtEventLoop.h"
#include "platform/qt/QtStringTable.h"
#include "platform/qt/QtToolkit.h"
#include "platform/qt/QtWindow.h"
#include "support/qt/QtTestSupport.h"

namespace {

using namespace std::chrono_literals;
using platform::QtEventLoop;

// Runs a QtEventLoop inside a real Qt application and checks when posted tasks, repeating ticks,
// quit requests and interrupts take effect. The fixture builds the loop on the shared application
// with a tick short enough for a test to see several. Tests that enter Run() arrange an end for it
// beforehand, mostly with an exit code other than 0, so that Run()'s result tells which side ended
// it. The modal tests put a toolkit on the same loop to see what waits while an alert or a modal
// window is open.
constexpr auto kTick = 20ms;

// Ends a Run() that the code under test failed to end, so that a fault fails the test instead of hanging it.
void GuardAgainstHanging(QObject& context) {
    // Code 99 fails the callers' comparison with 0. The context object drops the timer with it, so
    // a guard cannot fire into a later test.
    QTimer::singleShot(5s, &context, [] { QCoreApplication::exit(99); });
}

class QtEventLoopTest : public ::testing::Test {
protected:
    // Declared before loop_ because members are built in this order, and the loop needs a running
    // application.
    QApplication& app_ = qt_testing::TestApplication();
    QtEventLoop loop_{kTick};
};

TEST_F(QtEventLoopTest, PostedTasksRunInOrderAfterTheCurrentEvent) {
    std::vector<int> ran;
    loop_.PostDefaultMode([&] { ran.push_back(1); });
    loop_.PostDefaultMode([&] { ran.push_back(2); });
    // Posting alone runs nothing: both tasks stay queued until the wait below lets the loop
    // process events.
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(QtEventLoopTest, QuitBeforeRunEndsRunAtOnce) {
    // Qt's own exit() does nothing while no event loop is running, so the loop has to remember
    // this call until Run().
    loop_.Quit();
    GuardAgainstHanging(loop_);
    EXPECT_EQ(loop_.Run(), 0);
}

TEST_F(QtEventLoopTest, QuitFromStartUpEndsRun) {
    bool started = false;
    loop_.RunWhenStarted([&] {
        started = true;
        loop_.Quit();
    });
    GuardAgainstHanging(loop_);
    EXPECT_EQ(loop_.Run(), 0);
    EXPECT_TRUE(started);
}

TEST_F(QtEventLoopTest, WaitUntilDeliversTicksAndPostedTasks) {
    int ticks = 0;
    bool taskRan = false;
    bool timedOut = false;
    QTimer::singleShot(5s, &loop_, [&] { timedOut = true; });
    loop_.StartRepeatingTimer([&] { ++ticks; });
    loop_.PostDefaultMode([&] { taskRan = true; });
    // Two ticks are needed to show that the timer repeats. The timeout is part of the condition,
    // so a missing tick ends the wait and fails the test.
    loop_.WaitUntil([&] { return (taskRan && ticks >= 2) || timedOut; });
    EXPECT_FALSE(timedOut);
}

TEST_F(QtEventLoopTest, WaitUntilEndsWhenTheApplicationQuits) {
    loop_.PostDefaultMode([&] { loop_.Quit(); });
    // The condition stays false, so the posted Quit() is what ends this wait. The quit must still
    // hold afterwards, so that the Run() below returns 0 at once.
    loop_.WaitUntil([] { return false; });
    EXPECT_EQ(loop_.Run(), 0);
}

// A tick whose handler waits in the loop is not entered again meanwhile; the ticks go on after it.
TEST_F(QtEventLoopTest, TickIsNotReenteredWhileItWaits) {
    QTimer waker;  // the wait's own events
    waker.start(1ms);
    int ticks = 0;
    int ticksSeenAfterWait = 0;
    loop_.StartRepeatingTimer([&] {
        if (++ticks == 1) {
            QElapsedTimer waited;
            waited.start();
            // Waits 5 * 20 = 100 ms, long enough for several further ticks to fall due inside the
            // first one.
            loop_.WaitUntil([&] { return waited.elapsed() >= 5 * kTick.count(); });
            ticksSeenAfterWait = ticks;
        }
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }));
    // A nested tick would have raised the count during the wait, and 2 or more would be recorded
    // here.
    EXPECT_EQ(ticksSeenAfterWait, 1);
}

// Quit requests of the owner that come through the application, not a window's close.
class QtQuitRequestTest : public QtEventLoopTest, public ::testing::WithParamInterface<bool> {};

TEST_P(QtQuitRequestTest, QuitShortcutAndDesktopRequestAskTheHandler) {
    const bool agree = GetParam();
    int asked = 0;
    loop_.SetQuitRequestHandler([&] {
        ++asked;
        return agree;
    });
    QWidget window;
    window.show();
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QEvent desktopQuit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &desktopQuit);
    EXPECT_EQ(asked, 2);
    // Asking the handler closes no window, even when it agrees.
    EXPECT_TRUE(window.isVisible());
    // An agreed request ends the run; a refused one leaves the loop to run on.
    QTimer::singleShot(10ms, &loop_, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(loop_.Run(), agree ? 0 : 7);
}

INSTANTIATE_TEST_SUITE_P(AgreedOrRefused, QtQuitRequestTest, ::testing::Bool());

// What holds the default mode open: an alert, or a window's modal run.
enum class Modal { kAlert, kWindow };

class QtModalHoldTest : public QtEventLoopTest, public ::testing::WithParamInterface<Modal> {
protected:
    platform::QtStringTable texts_;
    platform::QtToolkit toolkit_{loop_, texts_};
};

TEST_P(QtModalHoldTest, PostedTasksAndTicksWaitForTheModalToClose) {
    int ticks = 0;
    bool taskRan = false;
    // Task and timer are both armed before the modal opens, so each would run during it if nothing
    // held them back.
    loop_.StartRepeatingTimer([&] { ++ticks; });
    loop_.PostDefaultMode([&] { taskRan = true; });
    auto window = toolkit_.LoadWindow("SelectTovakWindow");
    QElapsedTimer open;
    open.start();
    // Several ticks fall due while the modal stays open.
    qt_testing::WhenModalOpens answer(
        [&](QWidget& modal) {
            if (GetParam() == Modal::kAlert) {
                qt_testing::ClickButtonLabelled(modal, "OK");
            } else {
                window->StopModal(platform::kModalOk);
            }
        },
        [&] { return open.elapsed() >= 6 * kTick.count(); });
    if (GetParam() == Modal::kAlert) {
        toolkit_.Alert({"IDS_APP_TITLE", "Held", "OK", std::nullopt});
    } else {
        window->RunModal();
    }
    EXPECT_FALSE(taskRan);
    EXPECT_EQ(ticks, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(taskRan);
    // About six ticks fell due in the 120 ms, yet one arrives: missed ticks merge instead of being
    // made up one by one.
    EXPECT_EQ(ticks, 1);
}

INSTANTIATE_TEST_SUITE_P(AlertOrModalRun,
                         QtModalHoldTest,
                         ::testing::Values(Modal::kAlert, Modal::kWindow),
                         [](const ::testing::TestParamInfo<Modal>& test) {
                             return test.param == Modal::kAlert ? "Alert" : "ModalRun";
                         });

TEST(QtEventLoopInterrupt, SigintRunsTheTeardownAndEndsWithStatusZero) {
    // This style starts the test program afresh for the child, which then creates its own
    // application instead of inheriting a forked one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The process must end inside Run() with status 0, since a statement that simply finishes also
    // fails EXPECT_EXIT. The handler writes to stderr because the pattern is matched against it,
    // and the timer's status 3 turns a hang into a failure.
    EXPECT_EXIT(
        {
            qt_testing::TestApplication();
            QtEventLoop loop;
            loop.SetInterruptHandler([] { std::fputs("teardown ran\n", stderr); });
            QTimer::singleShot(5s, &loop, [] { std::_Exit(3); });
            loop.RunWhenStarted([] { std::raise(SIGINT); });
            loop.Run();
        },
        ::testing::ExitedWithCode(0),
        "teardown ran");
}

}  // namespace

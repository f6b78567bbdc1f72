// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtEventLoop.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform {
namespace {

// The write end of the self-pipe that carries SIGINT into the loop; -1 while no loop listens.
std::atomic<int> interruptWriteEnd{-1};

void WriteInterruptByte(int) {
    const int savedErrno = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(interruptWriteEnd.load(), &byte, 1);
    errno = savedErrno;
}

// Ctrl+Q, and the desktop's own quit key where its theme defines one.
bool IsQuitShortcut(const QEvent& event) {
    if (event.type() != QEvent::KeyPress) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(event);
    return key.keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Q) || key.matches(QKeySequence::Quit);
}

}  // namespace

QtEventLoop::QtEventLoop(std::chrono::milliseconds tickInterval) {
    // Closing the last window is a quit request that the quit handler may refuse; the toolkit asks it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    timer_.setInterval(tickInterval);
    connect(&timer_, &QTimer::timeout, this, &QtEventLoop::OnTimerFired);
    QCoreApplication::instance()->installEventFilter(this);
}

QtEventLoop::~QtEventLoop() {
    if (interruptNotifier_) {
        std::signal(SIGINT, SIG_DFL);
        interruptWriteEnd = -1;
        ::close(interruptPipe_[0]);
        ::close(interruptPipe_[1]);
    }
}

void QtEventLoop::PostDefaultMode(std::function<void()> task) {
    posted_.push_back(std::move(task));
    QMetaObject::invokeMethod(
        this, [this] { DeliverPosted(); }, Qt::QueuedConnection);
}

// One task per delivery, so that other events may come between two tasks. A delivery that finds a modal
// run open leaves its task queued; closing the run schedules a delivery for every held task.
void QtEventLoop::DeliverPosted() {
    if (!InDefaultMode() || posted_.empty()) {
        return;
    }
    auto task = std::move(posted_.front());
    posted_.pop_front();
    task();
}

void QtEventLoop::StartRepeatingTimer(std::function<void()> tick) {
    tick_ = std::move(tick);
    timer_.start();
}

void QtEventLoop::OnTimerFired() {
    if (InDefaultMode() && !tickRunning_) {
        DeliverTick();
    } else {
        tickHeld_ = true;
    }
}

void QtEventLoop::DeliverTick() {
    tickHeld_ = false;
    tickRunning_ = true;
    tick_();
    tickRunning_ = false;
    if (tickHeld_) {
        ScheduleHeldTick();
    }
}

// The held tick comes after the current event; the interval then starts afresh, so that the next tick is a
// whole interval later.
void QtEventLoop::ScheduleHeldTick() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (tickHeld_ && InDefaultMode() && !tickRunning_) {
                timer_.start();
                DeliverTick();
            }
        },
        Qt::QueuedConnection);
}

QtEventLoop::ModalScope::ModalScope(QtEventLoop& loop) : loop_(loop) {
    ++loop_.modalDepth_;
}

QtEventLoop::ModalScope::~ModalScope() {
    loop_.LeaveModal();
}

void QtEventLoop::LeaveModal() {
    if (--modalDepth_ > 0) {
        return;
    }
    if (tickHeld_) {
        ScheduleHeldTick();
    }
    for (std::size_t held = 0; held < posted_.size(); ++held) {
        QMetaObject::invokeMethod(
            this, [this] { DeliverPosted(); }, Qt::QueuedConnection);
    }
}

void QtEventLoop::SetQuitRequestHandler(std::function<bool()> shouldQuit) {
    shouldQuit_ = std::move(shouldQuit);
}

bool QtEventLoop::RequestQuitByOwner() {
    const bool agreed = !shouldQuit_ || shouldQuit_();
    if (agreed) {
        Quit();
    }
    return agreed;
}

// Every loop running now ends once its current event returns; a Run() still to come returns at once. With no
// loop running there is nothing to end, and Qt's exit would only make the next nested loop return at once.
void QtEventLoop::Quit() {
    quitRequested_ = true;
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(0);
    }
}

void QtEventLoop::RunWhenStarted(std::function<void()> startUp) {
    QTimer::singleShot(0, this, [startUp = std::move(startUp)] { startUp(); });
}

int QtEventLoop::Run() {
    if (quitRequested_) {
        return 0;
    }
    return QCoreApplication::exec();
}

void QtEventLoop::WaitUntil(const std::function<bool()>& done) {
    while (!quitRequested_ && !done()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
}

// The quit shortcut, from any window, and the desktop's request to end the application both ask the quit
// handler; Qt's own handling of them (closing every window) never runs.
bool QtEventLoop::eventFilter(QObject* watched, QEvent* event) {
    const bool desktopQuit = event->type() == QEvent::Quit && watched == QCoreApplication::instance();
    if (!desktopQuit && !IsQuitShortcut(*event)) {
        return false;
    }
    RequestQuitByOwner();
    return true;
}

void QtEventLoop::SetInterruptHandler(std::function<void()> teardown) {
    teardown_ = std::move(teardown);
    if (interruptNotifier_) {
        return;
    }
    if (::pipe2(interruptPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        qFatal("cannot create the SIGINT pipe: %s", std::strerror(errno));
    }
    interruptWriteEnd = interruptPipe_[1];
    interruptNotifier_ = std::make_unique<QSocketNotifier>(interruptPipe_[0], QSocketNotifier::Read);
    connect(interruptNotifier_.get(), &QSocketNotifier::activated, this, &QtEventLoop::OnInterrupt);
    struct sigaction action = {};
    action.sa_handler = WriteInterruptByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

void QtEventLoop::OnInterrupt() {
    if (teardown_) {
        teardown_();
    }
    ::_exit(0);
}

}  // namespace platform

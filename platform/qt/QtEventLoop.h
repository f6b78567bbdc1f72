// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include "platform/EventLoop.h"

class QSocketNotifier;

namespace platform {

// The application's event loop over QApplication's. Posted work and timer ticks belong to the loop's default
// mode: while a modal run or an alert of the toolkit is open (a ModalScope), they are held and delivered when
// it closes, ticks that fell due meanwhile falling together into one. A tick is never delivered while
// another tick is still running (its handler may wait in the loop), the held one follows it.
//
// Quit requests of the owner (closing the last visible window, the application's quit shortcut, the
// desktop's quit request) ask the quit handler. Quit() ends the run, also before Run() has started.
// Create it after the QApplication; it turns off Qt's own quit on the last window's close.
class QtEventLoop : public QObject, public EventLoop {
public:
    explicit QtEventLoop(std::chrono::milliseconds tickInterval = std::chrono::seconds(1));
    ~QtEventLoop() override;

    void PostDefaultMode(std::function<void()> task) override;
    void StartRepeatingTimer(std::function<void()> tick) override;
    void SetQuitRequestHandler(std::function<bool()> shouldQuit) override;
    void SetInterruptHandler(std::function<void()> teardown) override;
    void Quit() override;

    // Runs `startUp` from the loop once Run() has started it.
    void RunWhenStarted(std::function<void()> startUp);
    // Runs the application's loop until Quit(); returns the exit status. Returns at once after an earlier Quit().
    int Run();

    // Keeps the loop running in its default mode, without user input, until `done` answers true or the
    // application is quitting. `done` is checked after every event, so what it waits for must arrive as one
    // (a process that ends, a D-Bus reply). Posted work and ticks are delivered meanwhile.
    void WaitUntil(const std::function<bool()>& done);

    // A quit that the owner asked for: asks the quit handler and, when it agrees, quits. Returns the answer.
    bool RequestQuitByOwner();

    // Open for the whole of a modal run or an alert: the default mode is not served meanwhile.
    class ModalScope {
    public:
        explicit ModalScope(QtEventLoop& loop);
        ~ModalScope();
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;

    private:
        QtEventLoop& loop_;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InDefaultMode() const { return modalDepth_ == 0; }
    void LeaveModal();
    void DeliverPosted();
    void OnTimerFired();
    void DeliverTick();
    void ScheduleHeldTick();
    void OnInterrupt();

    QTimer timer_;
    std::function<void()> tick_;
    std::deque<std::function<void()>> posted_;
    std::function<bool()> shouldQuit_;
    std::function<void()> teardown_;
    int interruptPipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> interruptNotifier_;
    int modalDepth_ = 0;
    bool tickRunning_ = false;
    bool tickHeld_ = false;
    bool quitRequested_ = false;
};

}  // namespace platform

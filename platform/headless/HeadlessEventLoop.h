// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <functional>

#include "platform/EventLoop.h"
#include "platform/headless/VirtualClock.h"

namespace platform {

// The event loop of tests. Nothing runs by itself: the test delivers posted work and timer ticks. While a
// modal run or an alert is open (EnterModal/LeaveModal, done by the headless toolkit), posted work and ticks
// are held, as in the real loop; missed ticks fall together into one.
class HeadlessEventLoop : public EventLoop {
public:
    explicit HeadlessEventLoop(VirtualClock& clock) : clock_(clock) {}

    void PostDefaultMode(std::function<void()> task) override { posted_.push_back(std::move(task)); }
    void StartRepeatingTimer(std::function<void()> tick) override { tick_ = std::move(tick); }
    void SetQuitRequestHandler(std::function<bool()> shouldQuit) override { shouldQuit_ = std::move(shouldQuit); }
    void SetInterruptHandler(std::function<void()> teardown) override { teardown_ = std::move(teardown); }
    void Quit() override { quit_ = true; }

    // Runs the posted work, including work posted meanwhile, and a held tick, unless a modal run is open.
    void RunPending();
    // Advances the clock second by second, delivering posted work and one tick for each second.
    void AdvanceSeconds(int seconds);
    // The owner asks to quit; returns whether the application agreed (and is then ending).
    bool RequestQuitByOwner();
    // SIGINT: runs the teardown and reports that the process would now end with status 0.
    void RaiseInterrupt();

    void EnterModal() { ++modalDepth_; }
    // Held work stays queued until the next RunPending, as the real loop delivers it after the current event.
    void LeaveModal() { --modalDepth_; }

    bool QuitCalled() const { return quit_; }
    bool TimerStarted() const { return static_cast<bool>(tick_); }
    bool Interrupted() const { return interrupted_; }
    int TicksDelivered() const { return ticksDelivered_; }
    bool InModal() const { return modalDepth_ > 0; }

private:
    void DeliverTick();

    VirtualClock& clock_;
    std::deque<std::function<void()>> posted_;
    std::function<void()> tick_;
    std::function<bool()> shouldQuit_;
    std::function<void()> teardown_;
    int modalDepth_ = 0;
    bool tickHeld_ = false;
    bool quit_ = false;
    bool interrupted_ = false;
    int ticksDelivered_ = 0;
};

}  // namespace platform

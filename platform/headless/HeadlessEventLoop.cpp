// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless/HeadlessEventLoop.h"

namespace platform {

// Delivers queued work and held ticks only when a test calls in; whatever falls due during a modal
// run waits for a later call. Each task leaves the queue before it runs, so it may post more work
// or open a modal run itself.
void HeadlessEventLoop::RunPending() {
    while (!posted_.empty() && !InModal()) {
        auto task = std::move(posted_.front());
        posted_.pop_front();
        task();
    }
    if (tickHeld_ && !InModal()) {
        DeliverTick();
    }
}

void HeadlessEventLoop::AdvanceSeconds(int seconds) {
    for (int i = 0; i < seconds; ++i) {
        clock_.Advance(1);
        // Work already posted runs before this second's tick.
        RunPending();
        DeliverTick();
    }
}

void HeadlessEventLoop::DeliverTick() {
    if (!tick_) {
        return;
    }
    if (InModal()) {
        tickHeld_ = true;
        return;
    }
    tickHeld_ = false;
    ++ticksDelivered_;
    tick_();
}

bool HeadlessEventLoop::RequestQuitByOwner() {
    if (shouldQuit_ && !shouldQuit_()) {
        return false;
    }
    quit_ = true;
    return true;
}

void HeadlessEventLoop::RaiseInterrupt() {
    if (teardown_) {
        teardown_();
    }
    interrupted_ = true;
}

}  // namespace platform

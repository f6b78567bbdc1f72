// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <functional>

#include "platform/EventLoop.h"

namespace ctl {

// The event loop of one command: the command runs from start to end, and posted work (hot-plug notices) runs
// when the command lets the loop turn, in WaitUntil.
class CommandLineEventLoop : public platform::EventLoop {
public:
    void PostDefaultMode(std::function<void()> task) override { posted_.push_back(std::move(task)); }
    // A command starts no timer: what it waits for, it polls itself.
    void StartRepeatingTimer(std::function<void()> /*tick*/) override {}
    // The owner does not ask a command to quit; Ctrl-C is the command line's own (see tovakctl's main).
    void SetQuitRequestHandler(std::function<bool()> /*shouldQuit*/) override {}
    void SetInterruptHandler(std::function<void()> /*teardown*/) override {}
    void Quit() override { quitRequested_ = true; }

    bool QuitRequested() const { return quitRequested_; }
    // Runs the work posted so far.
    void RunPosted();
    // Serves Qt's events that have come (hot-plug notices, D-Bus replies) and the posted work, without waiting.
    void ServePending();
    // Serves Qt's events (D-Bus replies) and the posted work until `done` answers true.
    void WaitUntil(const std::function<bool()>& done);

private:
    std::deque<std::function<void()>> posted_;
    bool quitRequested_ = false;
};

}  // namespace ctl

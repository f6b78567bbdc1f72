// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace platform {

// The application's one event loop. Work posted here, and the repeating timer, runs only in the loop's
// default mode: while an alert or a modal window runs its nested loop it is held, and delivered when that
// closes (missed timer ticks fall together into one).
class EventLoop {
public:
    virtual ~EventLoop() = default;

    // Runs `task` on the loop in its default mode, after the current event.
    virtual void PostDefaultMode(std::function<void()> task) = 0;

    // Starts a timer that calls `tick` once a second until the application ends.
    virtual void StartRepeatingTimer(std::function<void()> tick) = 0;

    // Asked before a quit that the owner requested (the application menu, or closing the last window);
    // answering false refuses it.
    virtual void SetQuitRequestHandler(std::function<bool()> shouldQuit) = 0;

    // Called once when SIGINT arrives; the process then ends with status 0.
    virtual void SetInterruptHandler(std::function<void()> teardown) = 0;

    // Ends the application once the current event returns. Never refused.
    virtual void Quit() = 0;
};

}  // namespace platform

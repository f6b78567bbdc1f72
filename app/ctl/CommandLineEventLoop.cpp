// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ctl/CommandLineEventLoop.h"

#include <QCoreApplication>

namespace ctl {

// Runs queued tasks in posting order, between turns of Qt's event dispatch. Each task leaves the
// queue before it runs, so one it posts runs in the same drain.
void CommandLineEventLoop::RunPosted() {
    while (!posted_.empty()) {
        auto task = std::move(posted_.front());
        posted_.pop_front();
        task();
    }
}

void CommandLineEventLoop::ServePending() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    RunPosted();
}

void CommandLineEventLoop::WaitUntil(const std::function<bool()>& done) {
    RunPosted();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        RunPosted();
    }
}

}  // namespace ctl

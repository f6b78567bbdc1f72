// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <map>
#include <memory>

namespace platform {

// Keeps one running copy of the program per user. The first copy holds a lock on a file (an flock, which the
// kernel drops when the process ends, however it ends) and listens on a Unix socket, both in the user's
// runtime folder; a later copy that reaches the socket asks the first to come to the front and ends, so that
// two windows never work on one drive at once. Only a socket that nobody listens on is taken over.
class SingleInstance {
public:
    // `name` tells programs apart (the application id). `folder` holds the lock and the socket: the
    // user's runtime folder, readable by that user only.
    SingleInstance(const QString& name, const QString& folder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this is the first copy. Otherwise the first copy has been asked to come to the front (when
    // it still answers) and this one should end.
    bool IsFirst() const { return first_; }

private:
    // What asking the running copy came to.
    enum class Reach {
        kAnswered,       // a copy listens: it has been asked
        kNobodyListens,  // no socket, or one that nobody listens on: it may be taken over
        kUnreachable,    // the socket cannot be tried
    };
    Reach AskRunningCopyToShow() const;
    Reach WaitForHolderToListen() const;
    void Listen();
    void TakeConnections();
    void ReadRequest(int peer);

    QByteArray socketPath_;
    int lockFile_ = -1;
    int server_ = -1;
    std::unique_ptr<QSocketNotifier> requests_;
    // The connections of later starts whose request has not come in full yet.
    std::map<int, std::unique_ptr<QSocketNotifier>> peers_;
    bool first_ = false;
};

// Brings the program's visible windows to the front: a second start asked for them.
void RaiseVisibleWindows();

}  // namespace platform

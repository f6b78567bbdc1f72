// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/DiskOperations.h"

namespace testing_support {

// Disk operations that record each call ("eject sdb1") and answer from a queue of results (success when the
// queue is empty).
class FakeDiskOperations : public platform::DiskOperations {
public:
    platform::DiskResult Eject(const std::string& bsdName) override { return Answer("eject " + bsdName); }
    platform::DiskResult Unmount(const std::string& bsdName) override { return Answer("unmount " + bsdName); }
    platform::DiskResult ReleaseHolder(const std::string& holderName) override {
        return Answer("release " + holderName);
    }
    platform::DiskResult EraseToolDisk(const std::string& bsdName, const std::string& label) override {
        return Answer("erase " + bsdName + " " + label);
    }

    void QueueResult(platform::DiskResult result) { results_.push_back(std::move(result)); }
    const std::vector<std::string>& Calls() const { return calls_; }

private:
    platform::DiskResult Answer(std::string call) {
        calls_.push_back(std::move(call));
        if (results_.empty()) {
            return platform::DiskResult::Success();
        }
        auto result = results_.front();
        results_.pop_front();
        return result;
    }

    std::deque<platform::DiskResult> results_;
    std::vector<std::string> calls_;
};

}  // namespace testing_support

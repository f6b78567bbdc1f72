// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DiskOperations.h"

namespace testing_support {

// Disk operations that record each call ("eject sdb1") and answer from a queue of results (success when the
// queue is empty). Told a mounts file, they take a device's lines out of it when they eject or unmount it,
// as the disk service does to the kernel's table.
class FakeDiskOperations : public platform::DiskOperations {
public:
    platform::DiskResult Eject(const std::string& bsdName) override {
        return Unmounted(bsdName, Answer("eject " + bsdName));
    }
    platform::DiskResult Unmount(const std::string& bsdName) override {
        return Unmounted(bsdName, Answer("unmount " + bsdName));
    }
    platform::DiskResult ReleaseHolder(const std::string& holderName) override {
        return Answer("release " + holderName);
    }
    platform::DiskResult EraseToolDisk(const std::string& bsdName, const std::string& label) override {
        return Answer("erase " + bsdName + " " + label);
    }

    platform::DiskResult Mount(const std::string& bsdName) override { return Answer("mount " + bsdName); }

    void QueueResult(platform::DiskResult result) { results_.push_back(std::move(result)); }
    void FollowMountsFile(std::filesystem::path file) { mountsFile_ = std::move(file); }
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

    platform::DiskResult Unmounted(const std::string& bsdName, platform::DiskResult result) const {
        std::ifstream in(mountsFile_.value_or(std::filesystem::path()));
        if (!result.Succeeded() || !in) {
            return result;
        }
        const std::string device = "/dev/" + bsdName + " ";
        std::ostringstream kept;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(device, 0) != 0) {
                kept << line << '\n';
            }
        }
        in.close();
        std::ofstream(*mountsFile_, std::ios::trunc) << kept.str();
        return result;
    }

    std::optional<std::filesystem::path> mountsFile_;
    std::deque<platform::DiskResult> results_;
    std::vector<std::string> calls_;
};

}  // namespace testing_support

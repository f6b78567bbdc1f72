// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SysfsBlockHolders.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A kernel name is one path element; anything else would look outside the block class.
bool IsKernelName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

SysfsBlockHolders::SysfsBlockHolders(std::filesystem::path blockClass) : blockClass_(std::move(blockClass)) {}

std::optional<std::vector<std::string>> SysfsBlockHolders::HoldersOf(const std::string& bsdName) const {
    if (!IsKernelName(bsdName)) {
        return std::nullopt;
    }
    std::vector<std::string> holders;
    std::error_code error;
    fs::directory_iterator entry(blockClass_ / bsdName / "holders", error);
    for (const fs::directory_iterator end; !error && entry != end; entry.increment(error)) {
        holders.push_back(entry->path().filename().string());
    }
    // The kernel gives every block device a holders folder, so a missing one means that the device (or its
    // entry, on its way out) is gone.
    if (error && error != std::errc::no_such_file_or_directory) {
        return std::nullopt;
    }
    std::sort(holders.begin(), holders.end());
    return holders;
}

}  // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

#include "platform/BlockHolders.h"

namespace platform {

// The holders as sysfs shows them: each block device is an entry <blockClass>/<name> (a link into the
// device tree), and its `holders` folder has one entry for each block device that holds it, named by that
// device's kernel name.
class SysfsBlockHolders : public BlockHolders {
public:
    explicit SysfsBlockHolders(std::filesystem::path blockClass = "/sys/class/block");

    std::optional<std::vector<std::string>> HoldersOf(const std::string& bsdName) const override;

private:
    std::filesystem::path blockClass_;
};

}  // namespace platform

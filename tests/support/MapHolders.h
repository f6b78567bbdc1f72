// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/BlockHolders.h"

namespace testing_support {

// Holders kept in a map; a name whose holders cannot be read maps to none.
class MapHolders : public platform::BlockHolders {
public:
    std::optional<std::vector<std::string>> HoldersOf(const std::string& bsdName) const override {
        const auto found = holders.find(bsdName);
        return found == holders.end() ? std::vector<std::string>{} : found->second;
    }

    std::map<std::string, std::optional<std::vector<std::string>>> holders;
};

}  // namespace testing_support

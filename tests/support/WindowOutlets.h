// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/AccessOutlets.h"
#include "app/SettingsOutlets.h"

namespace testing_support {

// A window of the application and the controls the controller reaches it through.
struct WindowOutlets {
    std::string window;
    std::vector<std::string> outlets;
};

// Every window with every control that the controller names, as the controller defines them.
inline std::vector<outlets::WindowOutlets> EveryWindowOutlets() {
    std::vector<outlets::WindowOutlets> windows(std::begin(outlets::kSettingsWindows),
                                                std::end(outlets::kSettingsWindows));
    windows.insert(windows.end(), std::begin(outlets::kAccessWindows), std::end(outlets::kAccessWindows));
    return windows;
}

// The settings windows, with every outlet and every button the controller wires.
inline const std::vector<WindowOutlets>& SettingsWindowOutlets() {
    static const std::vector<WindowOutlets> windows = [] {
        std::vector<WindowOutlets> names;
        for (const auto& window : outlets::kSettingsWindows) {
            auto& entry = names.emplace_back(WindowOutlets{std::string(window.window), {}});
            for (const auto& outlet : window.outlets) {
                entry.outlets.emplace_back(outlet.name);
            }
        }
        return names;
    }();
    return windows;
}

// The radio groups of the settings windows; each cell's id is its tag, 0 and 1.
inline const std::vector<std::pair<std::string, std::string>>& SettingsRadioGroups() {
    static const std::vector<std::pair<std::string, std::string>> groups = [] {
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& window : outlets::kSettingsWindows) {
            for (const auto& outlet : window.outlets) {
                if (outlet.kind == outlets::Kind::kRadioGroup) {
                    found.emplace_back(window.window, outlet.name);
                }
            }
        }
        return found;
    }();
    return groups;
}

}  // namespace testing_support

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string_view>

namespace outlets {

// What the controller takes a control to be; each kind is one class of control in the descriptions.
enum class Kind { kLabel, kTextField, kButton, kCheckBox, kRadioGroup, kComboBox, kTable };

// A control as the controller names it: its name in the window's interface description and its kind. It
// stands wherever the toolkit takes a control's name.
struct Outlet {
    std::string_view name;
    Kind kind;

    constexpr operator std::string_view() const { return name; }
};

// A window's name and every control of it that the controller names.
struct WindowOutlets {
    std::string_view window;
    std::span<const Outlet> outlets;
};

}  // namespace outlets

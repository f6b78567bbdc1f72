// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Fills the placeholders %1 to %9 of a localised format with `arguments`, in order. A placeholder without
// an argument is left as it stands; "%%" gives one "%".
std::string FormatText(std::string_view format, std::initializer_list<std::string> arguments);

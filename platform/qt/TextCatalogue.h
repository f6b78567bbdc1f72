// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

namespace platform {

// Every text id of the program, once each, in the order of the English translation source.
std::span<const char* const> TextIds();

}  // namespace platform

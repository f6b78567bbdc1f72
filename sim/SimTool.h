// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace sim {

// Exit codes of the tool.
inline constexpr int kToolSuccess = 0;
inline constexpr int kToolFailure = 1;
inline constexpr int kToolUsage = 2;

// `tovak-sim DIR COMMAND ...`: creates, plugs, unplugs, lists and shows the simulated drives kept in DIR,
// and prints their request logs. `arguments` excludes the program name. Output goes to `out`, messages
// about failures to `err`.
int RunSimTool(const std::vector<std::string>& arguments,
               std::ostream& out,
               std::ostream& err,
               const platform::Clock& clock);

}  // namespace sim

// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>
#include <string>
#include <vector>

#include "platform/linux/SystemClock.h"
#include "sim/SimTool.h"

// Runs the simulator tool with the arguments after the program name, the standard streams and the
// system clock.
int main(int argc, char** argv) {
    platform::SystemClock clock;
    return sim::RunSimTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, clock);
}

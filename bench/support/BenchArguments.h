// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench_support {

// Starts Google Benchmark with `defaults` ahead of the command line's own flags, which win. False, after
// Google Benchmark has named it, when an argument is not one of its flags.
inline bool InitializeWithDefaults(const std::vector<std::string>& defaults, std::vector<char*> commandLine) {
    std::vector<char*> arguments = {commandLine.front()};
    for (const std::string& flag : defaults) {
        arguments.push_back(const_cast<char*>(flag.c_str()));
    }
    arguments.insert(arguments.end(), commandLine.begin() + 1, commandLine.end());
    arguments.push_back(nullptr);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    return !benchmark::ReportUnrecognizedArguments(count, arguments.data());
}

}  // namespace bench_support

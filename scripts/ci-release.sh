#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything as a Release (GCC, -O3, warnings as errors, the benchmarks too) into build-release/ and
# runs the suite there: the README's test command builds RelWithDebInfo, and some of GCC's warnings, and
# any fault that depends on the optimiser, show only at -O3.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh

if [ ! -f build-release/CMakeCache.txt ]; then
    cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTOVAK_WARNINGS_AS_ERRORS=ON
fi
cmake --build build-release -j "$(nproc)"
ctest --test-dir build-release --output-on-failure -j "$(nproc)"

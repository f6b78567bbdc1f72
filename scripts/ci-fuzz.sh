#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets (fuzz/, libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs each one from its seed corpus in fuzz/corpus/<target>: FUZZ_RUNS executions each
# (2000 by default, a smoke run). The long run is FUZZ_RUNS=1000000 scripts/ci-fuzz.sh (fuzz/README.md).
# New inputs that a run finds go to a scratch folder, so the committed corpus changes only by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh

runs="${FUZZ_RUNS:-2000}"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
if [ ! -f build-fuzz/CMakeCache.txt ]; then
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_CXX_FLAGS="-O1 $flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DTOVAK_FUZZ=ON -DTOVAK_BUILD_TESTS=OFF -DTOVAK_BUILD_BENCHMARKS=OFF
fi
cmake --build build-fuzz -j "$(nproc)" --target fuzz_targets

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0
for corpus in fuzz/corpus/*/; do
    target="$(basename "$corpus")"
    mkdir -p "$scratch/$target"
    echo "== $target: $runs runs from $(find "$corpus" -type f | wc -l) seeds"
    if build-fuzz/fuzz/"$target" -runs="$runs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$scratch/$target-" "$scratch/$target" "$corpus" > "$scratch/$target.log" 2>&1; then
        passed=$((passed + 1))
        grep -E "^stat::number_of_executed_units|^Done" "$scratch/$target.log" || true
    else
        failed=$((failed + 1))
        cat "$scratch/$target.log"
        for artifact in "$scratch/$target"-*; do
            [ -e "$artifact" ] && { echo "-- input that failed ($artifact):"; od -A x -t x1z "$artifact" | head -40; }
        done
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the tovakctl list benchmark of the build folder $1 (default build/), with lsusb installed first.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
if ! command -v lsusb >/dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends usbutils
fi
cmake --build "$build" --target bench_ctl_list -j 8
"$build/bench/ctl_list/bench_ctl_list" "${@:2}"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the Release build (build-release/, which scripts/ci-release.sh makes and
# tests) and checks it with lintian: no error may remain.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-release
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVAK_WARNINGS_AS_ERRORS=ON
cmake --build "$build" -j "$(nproc)"
(cd "$build" && rm -f ./*.deb && cpack -G DEB >/dev/null)
package=$(ls "$build"/*.deb)
echo "package: $package"
dpkg-deb --info "$package" | sed -n '/Depends/p;/Recommends/p'
dpkg-deb --contents "$package" | awk '{print $6}'
lintian --fail-on error "$package"
echo "lintian: no errors"

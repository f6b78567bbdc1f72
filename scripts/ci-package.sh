#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the Release build (build-release/, which scripts/ci-release.sh makes and
# tests) and checks it:
# - the README's recipe, on a host without udev's pkg-config file, makes a package with the same files;
# - `cmake --install --prefix DIR` writes nothing outside DIR;
# - lintian, pedantic, shows no tag at all;
# - the installed metainfo passes appstreamcli's pedantic validation, the desktop entry
#   desktop-file-validate, and both carry their German texts.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Builds the package in the build folder $1 and prints its path.
make_package() {
    cmake --build "$1" -j "$jobs" >/dev/null
    (cd "$1" && rm -f ./*.deb && cpack -G DEB >/dev/null)
    ls "$1"/*.deb
}

# The files and links of a package, one a line, without owners, sizes or dates.
package_files() {
    dpkg-deb --contents "$1" | awk '{print $1, $6, $7, $8}' | sort
}

build=build-release
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVAK_WARNINGS_AS_ERRORS=ON
package=$(make_package "$build")
echo "package: $package"
dpkg-deb --info "$package" | sed -n '/Depends/p;/Recommends/p'
package_files "$package"

echo "== the README's recipe without udev's pkg-config file makes the same package"
# pkg-config sees every file of the host but udev's.
pc_files="$scratch/pkgconfig"
mkdir -p "$pc_files"
for folder in $(pkg-config --variable pc_path pkg-config | tr ':' ' '); do
    [ -d "$folder" ] && find "$folder" -maxdepth 1 -name '*.pc' ! -name udev.pc -exec ln -sf {} "$pc_files/" \;
done
[ ! -e "$pc_files/udev.pc" ]
recipe=build-package-recipe
PKG_CONFIG_LIBDIR="$pc_files" PKG_CONFIG_PATH="" cmake -S . -B "$recipe" -DCMAKE_BUILD_TYPE=Release \
    -DTOVAK_BUILD_TESTS=OFF -DTOVAK_BUILD_BENCHMARKS=OFF >/dev/null
recipe_package=$(make_package "$recipe")
if ! diff <(package_files "$package") <(package_files "$recipe_package"); then
    echo "the two packages differ in their files"
    exit 1
fi

echo "== cmake --install --prefix DIR writes nothing outside DIR"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
outside=$(grep -v "^$prefix/" "$build/install_manifest.txt" || true)
if [ -n "$outside" ]; then
    echo "installed outside $prefix:"
    echo "$outside"
    exit 1
fi
[ -f "$prefix/lib/udev/rules.d/70-tovak.rules" ]
echo "$(wc -l < "$build/install_manifest.txt") files, all below the prefix"

echo "== lintian --pedantic --display-info"
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$package" | tee "$scratch/lintian.txt"
[ ! -s "$scratch/lintian.txt" ] || { echo "lintian shows tags"; exit 1; }
echo "lintian: no tags"

echo "== the store page and the desktop entry"
extracted="$scratch/package"
dpkg-deb --extract "$package" "$extracted"
metainfo=$(ls "$extracted"/usr/share/metainfo/*.metainfo.xml)
desktop=$(ls "$extracted"/usr/share/applications/*.desktop)
appstreamcli validate --pedantic --no-net --explain "$metainfo"
desktop-file-validate "$desktop"
for screenshot in $(sed -n 's|.*<image[^>]*>.*/\([^/<]*\)</image>.*|\1|p' "$metainfo"); do
    [ -s "$extracted/usr/share/tovak/screenshots/$screenshot" ] || { echo "screenshot $screenshot not installed"; exit 1; }
done
python3 tests/packaging/check-translated.py "$desktop" "$metainfo"

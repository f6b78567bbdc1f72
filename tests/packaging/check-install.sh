#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary staging folder and checks what a package would carry.
set -euo pipefail
build=$1 version=$2 id=$3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
root="$stage/usr"
expected=(
    bin/tovak
    bin/tovak-sim
    bin/tovakctl
    libexec/tovak/tovakctl
    share/bash-completion/completions/tovakctl
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$id.svg"
    share/man/man1/tovak.1.gz
    share/man/man1/tovak-sim.1.gz
    share/man/man1/tovakctl.1.gz
    share/doc/tovak/copyright
    share/doc/tovak/changelog.gz
    share/tovak/bundle-marker
    lib/udev/rules.d/70-tovak.rules
    share/tovak/screenshots/authenticate.png
    share/tovak/screenshots/settings.png
    share/tovak/screenshots/unlocked.png
)
for size in 16 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done
missing=0
for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || { echo "missing: /usr/$file"; missing=1; }
done
[ "$missing" -eq 0 ]
echo "installed:"; (cd "$stage" && find . -type f | sort)
desktop-file-validate "$root/share/applications/$id.desktop"
appstreamcli validate --pedantic --no-net "$root/share/metainfo/$id.metainfo.xml"
python3 "$(dirname "$0")/check-translated.py" "$root/share/applications/$id.desktop" "$root/share/metainfo/$id.metainfo.xml"
shown=$("$root/bin/tovak" --version)
[[ "$shown" == *"$version"* ]] || { echo "tovak --version printed '$shown', not $version"; exit 1; }
echo "passed"

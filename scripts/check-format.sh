#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source of the project differs from what clang-format makes of it with the project's style.
# Run `scripts/check-format.sh --fix` to format the files in place.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
[ "${1:-}" = "--fix" ] && mode=(-i)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
    mapfile -t sources < <(find app bench device digest disk fuzz platform sim tests -name '*.cpp' -o -name '*.h')
fi
[ ${#sources[@]} -gt 0 ] || { echo "check-format: no sources found" >&2; exit 1; }
clang-format --style=file "${mode[@]}" "${sources[@]}"
echo "check-format: ${#sources[@]} sources checked"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the application and starts it with the given arguments (for example --simulate).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/bundle/bin/tovak "$@"

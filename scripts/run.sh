#!/usr/bin/env bash
# Builds the application and starts it with the given arguments (for example --simulate).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/bundle/bin/tovak "$@"

#!/usr/bin/env bash
# Builds OrvelMobile and starts it. Without arguments it runs on the simulated
# modem unit (--demo); any arguments are passed to the program instead.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$ROOT/scripts/prepare.sh"
if [ $# -eq 0 ]; then
    exec "$BUILD_DIR/bin/OrvelMobile" --demo
fi
exec "$BUILD_DIR/bin/OrvelMobile" "$@"

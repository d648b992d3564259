#!/usr/bin/env bash
# Builds OrvelMobile and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$ROOT/scripts/prepare.sh"
cd "$BUILD_DIR"
# The tests mostly wait for timers and the simulated unit, so several run on
# each core.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(($(nproc) * 4))"
# Short bounded fuzz run of the screen stream decoder (skipped without clang).
"$ROOT/fuzz/run.sh"

#!/usr/bin/env bash
# Builds OrvelMobile and runs every test, then a short fuzz run.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
# clang and its sanitizer and fuzzer run-time for the fuzz run.
EXTRA_PACKAGES="${EXTRA_PACKAGES:-} clang libclang-rt-dev"
source "$ROOT/scripts/prepare.sh"
cd "$BUILD_DIR"
# The tests mostly wait for timers and the simulated unit, so several run on
# each core.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(($(nproc) * 4))"
# Short bounded fuzz run of the screen stream decoder; clang was installed
# above, so a missing clang++ is an error here rather than a reason to skip.
FUZZ_REQUIRED=1 "$ROOT/fuzz/run.sh"

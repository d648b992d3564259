#!/usr/bin/env bash
# Builds OrvelMobile and runs every test, then a short fuzz run.
#
# ./test.sh --sanitize builds everything with AddressSanitizer (and its leak
# checker) and UndefinedBehaviorSanitizer into build-sanitize (BUILD_DIR
# changes that) and runs the whole suite there, with the options of
# scripts/sanitizers/options.sh: the first report ends the process that made
# it, and a leak or memory error reported by any program of the run fails it,
# even one whose exit status no test looks at. The fuzz run is left out
# there: its targets run under the same sanitizers already.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"

sanitize=0
case "${1:-}" in
    "") ;;
    --sanitize) sanitize=1 ;;
    *)
        echo "usage: $0 [--sanitize]" >&2
        exit 2
        ;;
esac

# Debian's Ansible for the fleet test, in both runs: it drives the built
# program through the orvel.mobile collection on simulated vessels.
EXTRA_PACKAGES="${EXTRA_PACKAGES:-} ansible"
if [ "$sanitize" = 1 ]; then
    BUILD_DIR="${BUILD_DIR:-$ROOT/build-sanitize}"
    ORVEL_SANITIZE=address,undefined
else
    # clang and its sanitizer and fuzzer run-time for the fuzz run.
    EXTRA_PACKAGES="$EXTRA_PACKAGES clang libclang-rt-dev"
fi
source "$ROOT/scripts/prepare.sh"
cd "$BUILD_DIR"

if [ "$sanitize" = 1 ]; then
    # AddressSanitizer's reports go to files, so that one from a program
    # whose exit status no test looks at is found too. The folder is open to
    # all, as a test runs one helper as another user.
    SANITIZER_LOG_DIR="$(mktemp -d)"
    chmod 1777 "$SANITIZER_LOG_DIR"
    trap 'rm -rf "$SANITIZER_LOG_DIR"' EXIT
    source "$ROOT/scripts/sanitizers/options.sh"
    status=0
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(($(nproc) * 4))" || status=$?
    reports=("$SANITIZER_LOG_DIR"/*)
    if [ -e "${reports[0]}" ]; then
        for report in "${reports[@]}"; do
            echo "==== sanitizer report: $(basename "$report")"
            cat "$report"
        done
        echo "sanitizers: ${#reports[@]} report(s)" >&2
        status=1
    fi
    exit "$status"
fi

# The tests mostly wait for timers and the simulated unit, so several run on
# each core.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(($(nproc) * 4))"
# Short bounded fuzz run of every parser (about a minute in all); clang was
# installed above, so a missing clang++ is an error here rather than a reason
# to skip.
FUZZ_REQUIRED=1 "$ROOT/fuzz/run.sh"

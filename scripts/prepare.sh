#!/usr/bin/env bash
# Installs what the build needs (only what is missing) and builds the project.
# Sourced by run.sh and test.sh; BUILD_DIR may be set by the caller.
# ORVEL_WERROR=ON (as CI sets it) builds with warnings as errors, and
# ORVEL_SANITIZE (a list for -fsanitize, as test.sh --sanitize sets it) builds
# everything with those sanitizers; both are handed to CMake also when the
# build folder exists already.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# Printing: Qt Print Support comes with qt6-base-dev; the CUPS library sets
# the default queue. The printing tests read PDFs back with poppler-utils and
# print through a private CUPS server onto the cups-pdf virtual printer.
PACKAGES=(cmake ninja-build g++ pkg-config
          qt6-base-dev qt6-serialport-dev qt6-svg-dev qt6-qpa-plugins qcoro-qt6-dev
          libcups2-dev libsodium-dev libbenchmark-dev fonts-dejavu-core
          poppler-utils cups printer-driver-cups-pdf)
# Callers may ask for more packages (space-separated) in EXTRA_PACKAGES.
read -r -a extra <<< "${EXTRA_PACKAGES:-}"
PACKAGES+=("${extra[@]}")
"$ROOT/scripts/install-packages.sh" "${PACKAGES[@]}"

cache_args=()
if [ -n "${ORVEL_WERROR:-}" ]; then
    cache_args+=("-DORVEL_WERROR=$ORVEL_WERROR")
fi
if [ -n "${ORVEL_SANITIZE:-}" ]; then
    # A sanitized tree is for the tests: it spends no build time on the
    # benchmarks and harnesses, which measure the normal build, and builds
    # with -O1 and line tables only (-g1), enough for the reports' stack
    # traces and a quarter quicker to compile than -O2 -g under the
    # sanitizers.
    cache_args+=("-DORVEL_SANITIZE=$ORVEL_SANITIZE" -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
                 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
fi
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cache_args[@]}"
elif [ ${#cache_args[@]} -gt 0 ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" "${cache_args[@]}"
fi
cmake --build "$BUILD_DIR" -- -j"$(nproc)"

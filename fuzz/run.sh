#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time.
# FUZZ_SECONDS (default 30) and FUZZ_BUILD_DIR may be set by the caller.
# Without clang++ the run is skipped, unless FUZZ_REQUIRED=1 (test.sh, which
# installs clang) makes that a failure.
set -euo pipefail

if ! command -v clang++ >/dev/null 2>&1; then
    if [ "${FUZZ_REQUIRED:-0}" = 1 ]; then
        echo "fuzz: clang++ not found" >&2
        exit 1
    fi
    echo "fuzz: clang++ not found, skipping the fuzz run"
    exit 0
fi

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_TO_RUN="${FUZZ_SECONDS:-30}"

if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT/fuzz" -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD" --target hml_fuzz config_fuzz image_fuzz -- -j2

# New inputs go to the build's own corpus; the seeds in fuzz/corpus (and
# fuzz/corpus-config) stay as they are.
run_target() {
    local target=$1 seeds=$2
    mkdir -p "$BUILD/corpus-$target" "$BUILD/artifacts"
    echo "fuzz: running $target for ${SECONDS_TO_RUN}s"
    "$BUILD/$target" -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=1024 -timeout=20 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$target-" "$BUILD/corpus-$target" "$seeds"
    echo "fuzz: $target finished without findings"
}
run_target hml_fuzz "$ROOT/fuzz/corpus"
run_target config_fuzz "$ROOT/fuzz/corpus-config"
run_target image_fuzz "$ROOT/fuzz/corpus-image"

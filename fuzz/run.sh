#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time.
#
#   fuzz/run.sh                  every target for its share of FUZZ_SECONDS
#                                (default 60 in all, split evenly)
#   fuzz/run.sh --long SECONDS   a campaign: every target for SECONDS each
#   fuzz/run.sh ... TARGET...    only the targets named (e.g. vt_fuzz)
#
# FUZZ_BUILD_DIR chooses the build folder (default build-fuzz). Without
# clang++ the run is skipped, unless FUZZ_REQUIRED=1 (test.sh, which installs
# clang) makes that a failure. At the end a table gives each target's
# executions and speed from libFuzzer's final statistics; a finding (a crash,
# a broken check, a leak or a timeout) fails the run after every target ran,
# with the input saved under BUILD/artifacts.
set -euo pipefail

usage() {
    echo "usage: $0 [--long SECONDS] [TARGET...]" >&2
    exit 2
}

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

long=""
if [ "${1:-}" = --long ]; then
    [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage
    long=$2
    shift 2
fi
# The targets are the fuzz_target() calls of CMakeLists.txt.
mapfile -t all < <(sed -n 's/^fuzz_target(\([a-z_]*\).*/\1/p' "$ROOT/fuzz/CMakeLists.txt")
targets=("${all[@]}")
if [ $# -gt 0 ]; then
    targets=("$@")
    for t in "${targets[@]}"; do
        [[ " ${all[*]} " == *" $t "* ]] || { echo "fuzz: no target $t (targets: ${all[*]})" >&2; exit 2; }
    done
fi

if [ -n "$long" ]; then
    per_target=$long
else
    total="${FUZZ_SECONDS:-60}"
    per_target=$((total / ${#targets[@]}))
    [ "$per_target" -ge 1 ] || per_target=1
fi

if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT/fuzz" -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD" --target "${targets[@]}" -- -j2

# New inputs go to the build's own corpus; the seeds in fuzz/corpus-* stay as
# they are. A target's seeds are fuzz/corpus-NAME for NAME_fuzz, with "-" for
# "_".
mkdir -p "$BUILD/artifacts" "$BUILD/logs"
rows=()
failed=()
for target in "${targets[@]}"; do
    name=${target%_fuzz}
    seeds="$ROOT/fuzz/corpus-${name//_/-}"
    log="$BUILD/logs/$target.log"
    mkdir -p "$BUILD/corpus-$target"
    echo "fuzz: running $target for ${per_target}s"
    status=0
    "$BUILD/$target" -max_total_time="$per_target" -rss_limit_mb=1024 -timeout=20 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$target-" \
        "$BUILD/corpus-$target" "$seeds" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    if [ "$status" = 0 ]; then
        finding=none
        echo "fuzz: $target finished without findings"
    else
        finding="exit status $status"
        failed+=("$target")
        echo "fuzz: $target found a problem (exit status $status); the end of $log:" >&2
        tail -n 60 "$log" >&2
    fi
    rows+=("| \`$target\` | $per_target | ${runs:-?} | ${speed:-?} | $finding |")
done

echo
echo "| Target | Seconds | Executions | Exec/s | Findings |"
echo "|---|---:|---:|---:|---|"
printf '%s\n' "${rows[@]}"
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: findings in ${failed[*]}; the inputs are in $BUILD/artifacts" >&2
    exit 1
fi

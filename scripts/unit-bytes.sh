#!/bin/bash
# Records what the simulated unit receives, and when, while the program's
# command-line modes run against it: one timed log per scenario. Two builds
# of the program compare with scripts/unit-bytes-compare.py, to show that a
# change of the program's inner workings left the bytes and the pauses the
# unit sees as they were.
#
# usage: scripts/unit-bytes.sh PROGRAM MODEMSIM OUT_DIR
set -u
program=$(realpath "$1")
modemsim=$(realpath "$2")
out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")/.." && pwd)
image="$here/fuzz/corpus-image/two-segments.mbd"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# scenario NAME SIMOPTIONS -- PROGRAM-ARGS...
scenario() {
    local name=$1
    shift
    local simopts=()
    while [ "$1" != "--" ]; do simopts+=("$1"); shift; done
    shift
    local dir="$work/$name"
    mkdir -p "$dir"
    rm -f "$out/$name.log"
    "$modemsim" --link "$dir/modem-pty" --timed-log "$out/$name.log" "${simopts[@]}" >"$dir/sim.out" 2>&1 &
    local sim=$!
    for _ in $(seq 50); do grep -q '^pty:' "$dir/sim.out" 2>/dev/null && break; sleep 0.1; done
    printf '[port]\r\ndevice=%s\r\n' "$dir/modem-pty" >"$dir/orvel.ini"
    local args=()
    for a in "$@"; do args+=("${a//@DIR@/$dir}"); done
    (cd "$dir" && timeout 300 "$program" --folder "$dir" "${args[@]}" </dev/null >"$out/$name.out" 2>&1)
    echo "exit $?" >>"$out/$name.out"
    kill "$sim" 2>/dev/null
    wait "$sim" 2>/dev/null
    echo "$name: $(wc -l <"$out/$name.log") arrivals, $(tail -1 "$out/$name.out")"
}

scenario probe -- --probe
scenario config-show -- --config-show
scenario config-save -- --config-save @DIR@/saved.cfg
cp "$work/config-save/saved.cfg" "$work/load.cfg" 2>/dev/null
scenario config-load --owner -- --config-load "$work/load.cfg"
scenario factory-default --owner -- --config-factory-default --yes
scenario phonebook-save -- --phonebook-save @DIR@/PhoneBook.txt
cp "$work/phonebook-save/PhoneBook.txt" "$work/book.txt" 2>/dev/null
scenario phonebook-replace -- --phonebook-replace "$work/book.txt"
scenario phonebook-clear -- --phonebook-clear --yes
scenario upload -- --upload "$image"

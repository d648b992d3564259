#!/usr/bin/env bash
# Checks that every tracked C++ source is formatted as .clang-format says, with
# the clang-format of Debian 12 (version 14; other versions format some
# constructs differently). Lists what differs and fails; with --fix it
# rewrites the files instead.
set -euo pipefail
cd "$(dirname "$0")/.."

CLANG_FORMAT="${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}"
if [ -z "$CLANG_FORMAT" ]; then
    echo "check-format: clang-format not found" >&2
    exit 1
fi
"$CLANG_FORMAT" --version

mode=(--dry-run --Werror)
if [ "${1:-}" = --fix ]; then
    mode=(-i)
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 --no-run-if-empty "$CLANG_FORMAT" "${mode[@]}"
echo "check-format: done"

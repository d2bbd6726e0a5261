#!/usr/bin/env bash
# Builds and runs the installations-register benchmark under Wine, in a fresh prefix of its
# own made by the test harness, and prints its figures.
#   scripts/bench-register.sh [build-folder] [repeats]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
repeats=${2:-5}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
fi
cmake --build "$build" --target register_bench -j2 >/dev/null
build=$(cd "$build" && pwd)  # the Wine prefix needs absolute paths

run="$build/bench-run"
"$root/tests/wine/prefix.sh" setup "$run"
trap '"$root/tests/wine/prefix.sh" cleanup "$run"' EXIT
"$root/tests/wine/run.sh" "$run" "$build/bench/register_bench.exe" "$repeats"

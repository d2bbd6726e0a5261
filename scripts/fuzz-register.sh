#!/usr/bin/env bash
# Checks the index of the installations register (src/target/register.cpp) against the
# Windows profile functions on random registers: a seeded loop under Wine in a prefix of its
# own (made from the test template). Not a CI test.
#   scripts/fuzz-register.sh [iterations] [seed]     (defaults 2000 and a random seed)
# Output in build/fuzz-register/; exit status 1 when a register is found whose entries the
# installer would take for other numbers than the profile functions give (the register is
# printed).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
iterations=${1:-2000}
seed=${2:-$RANDOM}
work="$root/build/fuzz-register"
run="$work/wine"
mkdir -p "$work"
lib="$root/build/src"
[ -f "$lib/libquilno_target.a" ] || cmake --build "$root/build" --target quilno_target

echo "fuzz-register: building the loop"
i686-w64-mingw32-g++-posix -std=c++20 -O1 -g -static -I"$root/src" \
  "$root/tests/fuzz/register_mutate.cpp" "$lib/libquilno_target.a" "$lib/libquilno_settings.a" \
  "$lib/libquilno_base.a" "$lib/libquilno_platform.a" \
  -lcomctl32 -llz32 -lshell32 -lole32 -luuid -lgdi32 -luser32 -ladvapi32 \
  -o "$work/register_mutate.exe"

"$root/tests/wine/prefix.sh" setup "$run" >/dev/null
trap '"$root/tests/wine/prefix.sh" cleanup "$run" >/dev/null 2>&1 || true' EXIT
echo "fuzz-register: $iterations registers, seed $seed"
status=0
"$root/tests/wine/run.sh" "$run" "$work/register_mutate.exe" 'C:\regfuzz' "$iterations" "$seed" \
  2>&1 | tee "$work/last-run.log" || status=1
grep -q 'registers checked' "$work/last-run.log" || status=1
exit $status

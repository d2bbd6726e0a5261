#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, and runs the test programs under Wine in
# a fresh prefix (CTest). Extra arguments go to ctest (for example -R run).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
cd "$root/build"
start=$(date +%s)
status=0
ctest -j"$(nproc)" --output-on-failure "$@" || status=$?
echo "test.sh: wall time $(( $(date +%s) - start )) s"
exit $status

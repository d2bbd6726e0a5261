#!/usr/bin/env bash
# Fuzzes the line logic of the update merges (src/transfer/mergelines.cpp: plotter files,
# library lists, measurement-system file, cutting-plan settings) for a fixed time with
# libFuzzer on the host's clang, under AddressSanitizer and UndefinedBehaviorSanitizer.
# The harness (tests/fuzz/merge_fuzz.cpp) also checks what the merges promise: the new
# file's sections whole and in order, the user's sections kept whole, writable lines.
#
# Usage: scripts/fuzz-merge.sh [seconds]   (default 300; not a CI test)
# Work folder: build/fuzz-merge (corpus/, crashes/, last-run.log). A crash or failed check
# leaves its input in crashes/ and makes the script exit non-zero; rerun one input with
#   build/fuzz-merge/merge_fuzz build/fuzz-merge/crashes/<file>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-300}"
work="$root/build/fuzz-merge"
mkdir -p "$work/corpus" "$work/crashes"

"$root/scripts/install-fuzz-deps.sh"

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" "$root/tests/fuzz/merge_fuzz.cpp" "$root/src/transfer/mergelines.cpp" \
  -o "$work/merge_fuzz"

# Seeds: first byte picks the merge (0 plotter, 1 library list, 2 measurement systems,
# 3 settings), then the new file, "\n@@@@\n", the installed file.
seed() { printf '%b' "$2" >"$work/corpus/seed-$1"; }
seed plotter '\x00#01 Plotter 23.0\n#05 end\n\n[HP7475]\nPen=1\nSpeed=20\n[Roland]\nPen=3\n[Zund]\nKnife=1\n@@@@\n#01 Plotter 12.3\n#02 own\n#05 end\n[Mine]\nPort=COM2\n[HP7475]\nPen=1\n{Old}\nPen=9\n[Roland]\nPen=2\n$USE\n'
seed plotter-cr '\x00#01 new\r#05\r[A]\rx=1\r[B]\ry=2\r\n@@@@\n#01 old\r[B]\ry=0\r[C]\rz=1\r'
seed plotter-no05 '\x00[A]\nx\n@@@@\n#01\n#02 [x]\n[Mine]\nm\n[A]\n'
seed library '\x01#1\nfactory1\n#2\nNameA\nNameB\n#3\nPathA\nPathB\n#4\ntail\n@@@@\n#1\nmine1\n#2\nNameA\nMyName\n#3\nPathA\nMyPath\n#4\nold\n'
seed library-odd '\x01#01\nf\n# 2\nA\n#+3\nP\n@@@@\n#0\nz\n#1\nm\n#-1\nq\n#2\na\nb\n#2\nc\n#3\np\n#9\n'
seed kon '\x02QUILNO\nkt&pa_hDamen\nv23\nlocal\nC:\\Q\\k\\mas\\\nC:\\Q\\k\\prog\\\nC:\\Q\\k\\st\\\nC:\\Q\\k\\interfac\\\nC:\\Q\\k\\xwert\\\nC:\\Q\\k\\mask\\\nC:\\Q\\k\\swert\\\nl12\n@@@@\nQUILNO\nkt&pa_m\nv12\n#net\nN:\\Q\\k\\mas\\\n\\\\srv\\data\\Q\\prog\\\nN:\n\n\\\\srv\nx\\y\n'
seed datacpr '\x03; defaults\n[CUT]\nGap=5\nMargin = 10 \n!Note=1\n[]\nOrphan=1\n[X\nBad=1\n[PLAN]\nMode=fast\na=\n=nokey\n'

start=$(date +%s)
status=0
"$work/merge_fuzz" "$work/corpus" -max_total_time="$seconds" -max_len=4096 \
  -rss_limit_mb=2048 -artifact_prefix="$work/crashes/" -print_final_stats=1 \
  >"$work/last-run.log" 2>&1 || status=$?
echo "fuzz-merge: ran $(( $(date +%s) - start )) s, exit status $status"
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)|cov:' "$work/last-run.log" | tail -4
echo "fuzz-merge: corpus $(ls "$work/corpus" | wc -l) inputs, crashes $(ls "$work/crashes" | wc -l)"
if [ "$status" -ne 0 ]; then
  grep -E 'merge_fuzz:|ERROR: |SUMMARY' "$work/last-run.log" | head -5
fi
exit $status

#!/usr/bin/env bash
# Copy-engine benchmark: generates a package shaped like a real library (about 20,000 files and
# 1 GB in a few hundred folders: many small files, some large ones, about a tenth compressed
# with mscompress) in a fresh Wine prefix of its own, then measures on that same tree:
#   - the copy engine installing it into an empty folder (copy_bench.exe install),
#   - Wine's own "xcopy /s /e" of the tree,
#   - native "cp -r" of the tree,
#   - msexpand on the compressed files against the engine's expansion of them.
# Each is run <repeats> times on a warm page cache; the median is reported, with the ratios
# and the engine's peak memory (its own peak working set and the maximum resident size of
# the Wine process).
#   scripts/bench-copy.sh [build-folder] [repeats]   (repeats 0: only make the package)
# Environment: BENCH_FILES (20000), BENCH_MB (1024) to change the size of the package;
# BENCH_KEEP=1 keeps the generated package (in <build>/bench-copy-package-*) for the next run;
# BENCH_TMPFS=1 puts the targets in memory (/dev/shm) instead of the prefix on disk.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
repeats=${2:-3}
files=${BENCH_FILES:-20000}
megabytes=${BENCH_MB:-1024}

command -v mscompress >/dev/null && command -v msexpand >/dev/null ||
  { echo "bench-copy: mscompress and msexpand are needed (apt-get install mscompress)" >&2; exit 2; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target copy_bench -j2 >/dev/null
build=$(cd "$build" && pwd)  # the Wine prefix needs absolute paths

run="$build/bench-copy-run"
"$root/tests/wine/prefix.sh" setup "$run"
drive_c="$run/prefix/drive_c"
store="$build/bench-copy-package-$files-$megabytes"
cleanup() {
  "$root/tests/wine/prefix.sh" cleanup "$run"
  rm -rf "$drive_c"/bt_*
  [ -z "${shm:-}" ] || rm -rf "$shm"
  [ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$store"
}
trap cleanup EXIT
wine_run() { "$root/tests/wine/run.sh" "$run" "$@"; }

echo "bench-copy: load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"

# ---- The package ------------------------------------------------------------------------------
# Written outside the prefix (which each run makes afresh) and linked in as C:\benchpkg and
# C:\benchlz (the compressed files side by side, for the expansion figures).
pkg="$drive_c/benchpkg"
lz="$drive_c/benchlz"
made="$store/.made"
if [ ! -f "$made" ]; then
  rm -rf "$store"; mkdir -p "$store"
  python3 - "$store/benchpkg/Quilno" "$store/benchlz" "$files" "$megabytes" <<'EOF'
import os, random, shutil, subprocess, sys, tempfile

out, lz, total, megabytes = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
rng = random.Random(2300)
shutil.rmtree(out, ignore_errors=True)
shutil.rmtree(lz, ignore_errors=True)
os.makedirs(lz)

# Folders: the top-level folders of a package with libraries of series below them.
folders = ["", "Hilfen", "Symbole", "Menues", "Masken", "Texte", "Plotter", "0440", "0490",
           "0440\\Menues", "0490\\Menues", "Forms", "Prog", "Module"]
for lib in range(24):
    folders.append(f"Prog\\Quilno-Library{lib:02}")
    for series in range(9):
        folders.append(f"Prog\\Quilno-Library{lib:02}\\Series {series:02}")
for series in range(40):
    folders.append(f"Forms\\QuiPrg_GK_{series:03}_00")
for system in range(6):
    for sub in ("mas", "prog", "st", "swert", "xwert"):
        folders.append(f"system{system}_m\\{sub}")

WORDS = ("Vorderteil Rueckenteil Aermel Kragen Tasche Naht Knopfloch Abnaeher Schnitt Linie "
         "Punkt Kurve Rechteck Kreis Bemassung Groesse Konstruktion Modell Grundschnitt").split()

def text(size):
    parts, n = [], 0
    while n < size:
        w = rng.choice(WORDS) + (" " if rng.random() < 0.9 else f" {rng.randint(0, 999)}\r\n")
        parts.append(w)
        n += len(w)
    return "".join(parts)[:size].encode("ascii")

large = max(1, total // 200)                 # about 100 files of several MB
compressed = total // 10                     # about 2000 compressed files
large_budget = megabytes * 1024 * 1024 * 0.84
small_mean = (megabytes * 1024 * 1024 - large_budget) / max(1, total - large)
kinds = [("md_", "l"), ("bm_", "p"), ("dl_", "l"), ("ex_", "e")]
plain_kinds = ["grl", "grv", "xwf", "dat", "bmp", "msk", "ftx", "sys"]

work = tempfile.mkdtemp()
written = 0
for i in range(total):
    folder = folders[i % len(folders)] if i >= len(folders) else folders[i]
    path = os.path.join(out, *folder.split("\\")) if folder else out
    os.makedirs(path, exist_ok=True)
    is_large = i % (total // large) == 7
    is_compressed = i % 10 == 3
    if is_large:
        size = int(rng.uniform(0.5, 1.5) * large_budget / large)
    else:
        size = max(64, int(rng.expovariate(1.0 / small_mean)))
    if is_compressed:
        ext, last = kinds[i % len(kinds)]
        if is_large:
            size = size // 3   # compressed programs are the smaller ones of the large
        plain = os.path.join(work, f"f{i:05}.{ext[:2]}{last}")
        with open(plain, "wb") as f:
            f.write(text(size))
        subprocess.run(["mscompress", plain], check=True, stdout=subprocess.DEVNULL)
        name = f"f{i:05}.{ext}"
        shutil.move(plain + "_", os.path.join(path, name))
        shutil.copyfile(os.path.join(path, name), os.path.join(lz, name))
        os.remove(plain)
    else:
        name = f"f{i:05}.{plain_kinds[i % len(plain_kinds)]}"
        with open(os.path.join(path, name), "wb") as f:
            f.write(os.urandom(size) if is_large or i % 2 else text(size))
    written += size
shutil.rmtree(work)
print(f"package: {total} files in {len(folders)} folders, "
      f"{sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(out) for f in fs) / 2**20:.0f} MB "
      f"on disk, {len(os.listdir(lz))} compressed")
EOF
  touch "$made"
else
  echo "package: reused from $store"
fi
ln -sfn "$store/benchpkg" "$pkg"
ln -sfn "$store/benchlz" "$lz"
[ "$repeats" = 0 ] && exit 0  # only the package (with BENCH_KEEP=1, for runs by hand)

# Everything read once, so that every run finds the package in the page cache.
tar cf - -C "$store" benchpkg benchlz | cat >/dev/null

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
out="$run/last.out"
seconds_of() {  # command... -> wall seconds on stdout, the command's output in $out
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >"$out" 2>&1 || { echo "bench-copy: failed: $*" >&2; cat "$out" >&2; exit 1; }
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}
settle() { sync; sleep 2; }

# A fresh, empty target folder C:\<name>; with BENCH_TMPFS=1 it lies in memory (/dev/shm), so
# that the figures show the cost of the copying itself rather than the disk's write-back.
shm=""
[ "${BENCH_TMPFS:-0}" = 1 ] && shm=$(mktemp -d /dev/shm/bench-copy.XXXXXX)
fresh() {
  rm -rf "$drive_c/$1"
  if [ -n "$shm" ]; then
    rm -rf "${shm:?}/$1"; mkdir -p "$shm/$1"; ln -sfn "$shm/$1" "$drive_c/$1"
  else
    mkdir -p "$drive_c/$1"
  fi
}
drop() { rm -rf "$drive_c/$1"; [ -z "$shm" ] || rm -rf "${shm:?}/$1"; }

engine=() engine_inner=() floor=() xcopy=() cpr=() msx=() expand=() expand_inner=()
rss=() peak=()
run_engine() {
  fresh bt_engine; settle
  s=$(seconds_of /usr/bin/time -f "maxrss %M" "$root/tests/wine/run.sh" "$run" \
        "$build/bench/copy_bench.exe" install 'C:\benchpkg' 'C:\bt_engine')
  engine+=("$s")
  engine_inner+=("$(grep -o 'result 0, [0-9.]*' "$out" | awk '{print $3}')")
  rss+=("$(awk '/^maxrss/ {print $2 / 1024}' "$out")")
  peak+=("$(awk '/peak working set/ {print $5}' "$out")")
  [ "${#engine[@]}" = 1 ] && { echo "engine run 1:"; grep -v '^maxrss' "$out" | tr -d '\r'; }
  n=$(find "$drive_c/bt_engine/" -type f | wc -l)
  [ "$n" = "$files" ] || { echo "bench-copy: the engine installed $n of $files files" >&2; exit 1; }
  drop bt_engine
}
run_floor() {  # the same tree with nothing but CopyFileA, in a program of our own
  fresh bt_floor; settle
  seconds_of wine_run "$build/bench/copy_bench.exe" copyonly 'C:\benchpkg' 'C:\bt_floor' >/dev/null
  floor+=("$(grep -o 'files, [0-9.]*' "$out" | awk '{print $2}')")
  drop bt_floor
}
run_xcopy() {
  fresh bt_xcopy; settle
  xcopy+=("$(seconds_of wine_run xcopy /s /e /i /q /y 'C:\benchpkg\Quilno' 'C:\bt_xcopy\')")
  drop bt_xcopy
}
run_cp() {
  fresh bt_cp; settle
  cpr+=("$(seconds_of cp -r "$pkg/Quilno" "$drive_c/bt_cp/")")
  drop bt_cp
}
run_expansions() {
  fresh bt_msexpand; cp "$lz"/* "$drive_c/bt_msexpand/"; settle
  msx+=("$(seconds_of bash -c "cd '$drive_c/bt_msexpand' && ls | xargs msexpand")")
  drop bt_msexpand
  fresh bt_lzout; settle
  expand+=("$(seconds_of wine_run "$build/bench/copy_bench.exe" expand 'C:\benchlz' 'C:\bt_lzout')")
  expand_inner+=("$(grep -o 'failed, [0-9.]*' "$out" | awk '{print $2}')")
  drop bt_lzout
}
# Each round runs the tools in another order, so that none always follows the same one.
tools=(run_engine run_xcopy run_cp run_floor run_expansions)
for r in $(seq "$repeats"); do
  for k in $(seq 0 $((${#tools[@]} - 1))); do
    "${tools[$(( (k + r - 1) % ${#tools[@]} ))]}"
  done
done
[ -z "$shm" ] || rm -rf "$shm"

m() { printf '%s\n' "$@" | median; }
E=$(m "${engine[@]}") EI=$(m "${engine_inner[@]}") X=$(m "${xcopy[@]}") C=$(m "${cpr[@]}")
F=$(m "${floor[@]}")
M=$(m "${msx[@]}") L=$(m "${expand[@]}") LI=$(m "${expand_inner[@]}")
R=$(m "${rss[@]}") P=$(m "${peak[@]}")
echo
if [ -n "$shm" ]; then echo "targets: in memory (/dev/shm)"; else echo "targets: on disk, in the prefix"; fi
echo "medians of $repeats runs (wall seconds; the engine's and expansion's own time in brackets):"
printf '  copy engine        %7.2f s  (%.2f s inside)\n' "$E" "$EI"
printf '  xcopy /s /e        %7.2f s\n' "$X"
printf '  CopyFileA alone    %7.2f s  (inside a program of ours: the floor under Wine)\n' "$F"
printf '  cp -r              %7.2f s\n' "$C"
printf '  msexpand           %7.2f s\n' "$M"
printf '  engine expansion   %7.2f s  (%.2f s inside)\n' "$L" "$LI"
printf '  engine / xcopy     %7.2f   (target 1.3)\n' "$(echo "$E / $X" | bc -l)"
printf '  engine / cp -r     %7.2f   (target 2)\n' "$(echo "$E / $C" | bc -l)"
printf '  expansion / msexpand %5.2f   (target 1)\n' "$(echo "$L / $M" | bc -l)"
printf '  engine peak memory %7.1f MB resident (Wine process), %.1f MB working set\n' "$R" "$P"
echo "bench-copy: load after: $(cut -d' ' -f1-3 /proc/loadavg)"

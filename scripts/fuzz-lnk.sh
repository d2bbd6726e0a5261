#!/usr/bin/env bash
# Fuzzes the shortcut-file parser (src/settings/linkparse.cpp) for a fixed time. Not a CI test.
#   scripts/fuzz-lnk.sh [seconds]        (default 300)
# 1. Writes seed shortcuts with the shell's link object under Wine (its own prefix, made from
#    the test template) and damaged copies of them (every cut length, an ID list added, field
#    values beyond the end, no local base path).
# 2. Runs libFuzzer with the address and undefined-behaviour sanitizers on the host for three
#    quarters of the time, and the 32-bit mutation loop under Wine for the rest.
# Output and any crashing inputs are in build/fuzz-lnk/. Exit status 1 when a crash or a
# broken contract was found.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=${1:-300}
work="$root/build/fuzz-lnk"
run="$work/wine"
fuzz="$root/tests/fuzz"
mkdir -p "$work"
rm -rf "$work/corpus" "$work/artifacts"
mkdir -p "$work/corpus" "$work/artifacts"

"$root/scripts/install-fuzz-deps.sh"
cxx32=i686-w64-mingw32-g++-posix

echo "fuzz-lnk: building the seed writer and the 32-bit mutation loop"
$cxx32 -std=c++20 -O2 -static "$fuzz/makelinks.cpp" -o "$work/makelinks.exe" -lole32 -luuid
$cxx32 -std=c++20 -O1 -g -static -I"$root/src" -I"$fuzz" "$fuzz/linkparse_mutate.cpp" \
  "$root/src/settings/linkparse.cpp" -o "$work/linkparse_mutate.exe"
echo "fuzz-lnk: building the libFuzzer target (ASan, UBSan)"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" -I"$fuzz" "$fuzz/linkparse_fuzz.cpp" "$root/src/settings/linkparse.cpp" \
  -o "$work/linkparse_fuzz"

echo "fuzz-lnk: writing seed shortcuts under Wine"
"$root/tests/wine/prefix.sh" setup "$run" >/dev/null
trap '"$root/tests/wine/prefix.sh" cleanup "$run" >/dev/null 2>&1 || true' EXIT
"$root/tests/wine/run.sh" "$run" "$work/makelinks.exe" 'C:\seeds'
seeds="$run/prefix/drive_c/seeds"

python3 - "$seeds" "$work/corpus" <<'PY'
import os, struct, sys
src, out = sys.argv[1], sys.argv[2]
count = 0
def emit(name, data):
    global count
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    count += 1
def u32(b, at): return struct.unpack_from("<I", b, at)[0]
def put32(b, at, v): b[at:at+4] = struct.pack("<I", v & 0xFFFFFFFF)
def put16(b, at, v): b[at:at+2] = struct.pack("<H", v & 0xFFFF)
def info_at(b):
    h = u32(b, 0)
    return h + 2 + struct.unpack_from("<H", b, h)[0] if u32(b, 20) & 1 else h
def with_id_list(b):
    b = bytearray(b)
    if u32(b, 20) & 1: return b
    put32(b, 20, u32(b, 20) | 1)
    item = bytes([0x14,0,0x1F,0x50,0xE0,0x4F,0xD0,0x20,0xEA,0x3A,0x69,0x10,0xA2,0xD8,0x08,0,0x2B,0x30,0x30,0x9D,0,0])
    h = u32(b, 0)
    return b[:h] + struct.pack("<H", len(item)) + item + b[h:]
def network_only(b):
    b = bytearray(b)
    i = info_at(b); old = u32(b, i)
    net = bytearray(struct.pack("<IIIII", 0, 0, 0x14, 0, 0x20000) + b"\\\\SERVER\\SHARE\0")
    put32(net, 0, len(net))
    li = bytearray(struct.pack("<IIIIIII", 0, 0x1C, 2, 0, 0, 0x1C, 0x1C + len(net)) + net + b"Quilno.exe\0")
    put32(li, 0, len(li))
    return b[:i] + li + b[i+old:]
for name in sorted(os.listdir(src)):
    base = open(os.path.join(src, name), "rb").read()
    stem = name[:-4]
    for kind, whole in (("plain", bytearray(base)), ("idlist", with_id_list(base))):
        emit(f"{stem}-{kind}.lnk", whole)
        emit(f"{stem}-{kind}-network.lnk", network_only(whole))
        for n in range(0, len(whole), 3):
            emit(f"{stem}-{kind}-cut{n}.lnk", whole[:n])
        h = u32(whole, 0); i = info_at(whole)
        fields = {"header": (0, 4), "infosize": (i, 4), "infoflags": (i + 8, 4), "baseoffset": (i + 16, 4)}
        if u32(whole, 20) & 1: fields["idlist"] = (h, 2)
        for field, (at, width) in fields.items():
            for value in (len(whole), len(whole) + 1, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0):
                b = bytearray(whole)
                (put32 if width == 4 else put16)(b, at, value)
                emit(f"{stem}-{kind}-{field}-{value:x}.lnk", b)
print(f"fuzz-lnk: {len(os.listdir(src))} seed shortcuts, {count} corpus files")
PY

host=$(( seconds * 3 / 4 )); wine_part=$(( seconds - host ))
echo "fuzz-lnk: libFuzzer for $host s"
status=0
( cd "$work/artifacts" && "$work/linkparse_fuzz" "$work/corpus" -max_total_time="$host" \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$work/artifacts/" ) \
  >"$work/libfuzzer.log" 2>&1 || status=1
grep -E '^(stat::|#[0-9]+ +DONE|Done|==[0-9]+==ERROR|SUMMARY)' "$work/libfuzzer.log" || true

echo "fuzz-lnk: 32-bit mutation loop under Wine for $wine_part s"
cp -r "$work/corpus" "$run/prefix/drive_c/corpus"
"$root/tests/wine/run.sh" "$run" "$work/linkparse_mutate.exe" 'C:\corpus' "$wine_part" "$RANDOM" \
  2>&1 | tee "$work/mutate.log" || status=1
grep -q 'no broken contract' "$work/mutate.log" || status=1

crashes=$(find "$work/artifacts" -type f | wc -l)
echo "fuzz-lnk: $crashes crashing input(s) in $work/artifacts"
[ "$crashes" -eq 0 ] || status=1
exit $status

#!/usr/bin/env bash
# End-to-end: the real install.exe on a sample package made by tools/make-package.py, in the
# test run's Wine prefix, driven by rundriver.exe. Each case checks what the user saw.
#   sample-run.sh <run-folder> <install.exe> <rundriver.exe> <make-package.py> <case>
set -u
run=$1 installer=$2 driver=$3 maker=$4 case=$5
export WINEPREFIX="$run/prefix" HOME="$run/home" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

pkg_unix="$WINEPREFIX/drive_c/e2e-$case"
pkg_win="C:\\e2e-$case"
fail() { echo "FAIL: $*"; echo "--- run output ---"; cat "$out"; exit 1; }

case $case in
  silent)      "$maker" "$pkg_unix" >/dev/null ;;
  no-disks)    "$maker" "$pkg_unix" --no-disks >/dev/null ;;
  no-quilno)   "$maker" "$pkg_unix" --no-quilno >/dev/null ;;
  *) echo "unknown case $case"; exit 2 ;;
esac
cp "$installer" "$pkg_unix/install.exe"
out=$(mktemp)
# A good package is installed silently; a damaged one is started as a person would, to see
# what the person is shown (a silent run shows nothing: see install-run.sh, unattended-*).
args=(/t:Quilno)
[ "$case" = silent ] && args=(/silent /t:Quilno)
LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 timeout 120 wine "$driver" --timeout=60 --confirm-dialogs \
  "$pkg_win\\install.exe" "${args[@]}" >"$out" 2>&1
code=$?
tr -d '\r' <"$out" >"$out.txt"; mv "$out.txt" "$out"

# A good package installs (0); a package without disks.txt or Quilno folder cannot be used (1619).
case $case in
  silent) expected=0 ;;
  *)      expected=1619 ;;
esac
grep -q "ended with exit code $expected\$" "$out" \
  || fail "install.exe did not end with exit code $expected (driver $code)"
case $case in
  silent)
    grep -q "^message box" "$out" && fail "a silent run on a good package showed a message box"
    # The progress page is the only page a silent run shows.
    awk 'function close_block() { if (d && !ok) bad = 1; d = 0 }
         /^dialog/ { close_block(); d = 1; ok = 0; next }
         /^    / { if (d && /installation in progress/) ok = 1; next }
         { close_block() }
         END { close_block(); exit !bad }' "$out" && fail "a silent run on a good package showed a page" ;;
  no-disks)
    grep -A1 "^message box \[Error\]" "$out" | grep -q "DISKS.TXT not found" || fail "no DISKS.TXT message"
    grep -A1 "^dialog \[QUILNO - Installation\]" "$out" | grep -q "package is possibly not complete" \
      || fail "no error page with the package text" ;;
  no-quilno)
    grep -A1 "^message box \[Error\]" "$out" | grep -q "QUILNO installation folder not found" \
      || fail "no folder-not-found message"
    grep -q "package is possibly not complete" "$out" || fail "no error page" ;;
esac
cat "$out"
echo "PASS: $case"
rm -f "$out"

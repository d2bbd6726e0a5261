#!/usr/bin/env bash
# Wine prefix of one test run.
#   prefix.sh setup <run-folder>    fresh prefix from the cached template, extra drives,
#                                   a persistent wineserver
#   prefix.sh cleanup <run-folder>  stops the wineserver
#   prefix.sh template              makes the cached template if it is missing
# The template (a booted prefix with the null graphics driver, Windows 10 and the drive
# types below) is kept in $QUILNO_WINE_CACHE, by default ~/.cache/quilno-install.
set -euo pipefail

cache="${QUILNO_WINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quilno-install}"
wine_version=$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n-' '_')
template="$cache/template-$wine_version"

wine_env() {
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export LANG=C.UTF-8
  unset LC_ALL LANGUAGE
  unset DISPLAY WAYLAND_DISPLAY
}

# Drive letters the tests may use, besides C:, and their types.
#   A: removable, D: fixed, E: CD-ROM, N: network
drive_types=("a:=floppy" "d:=hd" "e:=cdrom" "n:=network")

make_template() {
  [ -f "$template/.complete" ] && return 0
  wine_env
  local work="$template.tmp.$$"
  rm -rf "$work"; mkdir -p "$work/home"
  export WINEPREFIX="$work/prefix" HOME="$work/home"
  echo "prefix.sh: creating the Wine template in $template (once)"
  wineboot -i </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  for d in "${drive_types[@]}"; do
    wine reg add 'HKLM\Software\Wine\Drives' /v "${d%%=*}" /d "${d#*=}" /f /reg:64 >/dev/null 2>&1
  done
  winecfg -v win10 >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1
  touch "$work/.complete"
  rm -rf "$template"; mkdir -p "$(dirname "$template")"
  mv "$work" "$template"
}

# True when a process of this prefix runs whose command line contains the text.
prefix_runs() {
  local pid
  for pid in $(pgrep -f "$1" 2>/dev/null); do
    tr '\0' '\n' </proc/"$pid"/environ 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}

setup() {
  local run=$1
  make_template
  wine_env
  export WINEPREFIX="$run/prefix" HOME="$run/home"
  [ -d "$WINEPREFIX" ] && wineserver -k </dev/null >/dev/null 2>&1 || true
  rm -rf "$run"; mkdir -p "$run"
  cp -a "$template/prefix" "$run/prefix"
  cp -a "$template/home" "$run/home"
  # wineboot linked the user's Desktop, Documents, ... to the home folder it ran with (the
  # template's work folder, gone since): they become folders of this prefix, so that a
  # per-user desktop link can be written and read back.
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm -f "$link"; mkdir -p "$link"; fi
  done
  # Folders linked to another place, as a user may link a library folder to a share (on
  # Windows a junction; Wine lists a symbolic link as one): the user's data in
  # C:\linkfix\userdata, reached through lib\shared of each tree and through toplink.
  local fix="$WINEPREFIX/drive_c/linkfix" tree
  mkdir -p "$fix/userdata/empty"
  printf 'the user\r\n' >"$fix/userdata/keep.bak"
  printf 'pattern\r\n' >"$fix/userdata/pattern.mdl"
  for tree in 1 2 3 4 5 6 7 8; do
    mkdir -p "$fix/tree$tree/lib"
    ln -s ../../userdata "$fix/tree$tree/lib/shared"
  done
  ln -s userdata "$fix/toplink"
  for d in "${drive_types[@]}"; do
    local letter=${d%%:*}
    mkdir -p "$run/drives/$letter"
    ln -sfn "$run/drives/$letter" "$WINEPREFIX/dosdevices/$letter:"
  done
  # Wine's server and services outlive this script: they must not hold its output open, or
  # CTest would wait for them.
  wineserver -p </dev/null >/dev/null 2>&1
  # Start the Wine services once, so the first test does not pay for them.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  # A window that keeps the desktop open for the whole run (cleanup ends it). Otherwise the
  # first test that needs the desktop (a window, COM) starts the desktop process, which
  # inherits that test's output and holds it until the desktop has had no user for a second:
  # under a steady stream of tests CTest then waits for that test up to its timeout.
  (wine notepad.exe </dev/null >/dev/null 2>&1 &)
  local tries=0
  until { prefix_runs 'notepad.exe' && prefix_runs 'explorer.exe /desktop'; } ||
        [ $((tries += 1)) -gt 150 ]; do
    sleep 0.1
  done
  sleep 1  # until its window is open
}

cleanup() {
  local run=$1
  wine_env
  export WINEPREFIX="$run/prefix"
  wineserver -k </dev/null >/dev/null 2>&1 || true
}

case "${1:-}" in
  setup) setup "$2" ;;
  cleanup) cleanup "$2" ;;
  template) make_template ;;
  *) echo "usage: $0 setup|cleanup <run-folder> | template" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# Installs the build and test tools on Debian 12 (run as root). Safe to run again:
# it only calls apt when something is missing.
set -euo pipefail

need_pkgs=(
  cmake make python3 locales
  g++-mingw-w64-i686 googletest
  wine wine32:i386 wine64
  xvfb xauth xdotool imagemagick
  mscompress icoutils liblnk-utils
)

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  missing=("${need_pkgs[@]}")
else
  for p in "${need_pkgs[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Wine takes the Windows language and the file-name code page from the Linux locale, so the
# locales of the installer's languages must exist (the tests run in each of them).
locales=(en_US de_DE es_ES fr_FR hu_HU nl_NL pl_PL ru_RU zh_CN)
generate=0
for l in "${locales[@]}"; do
  locale -a 2>/dev/null | grep -qx "$l.utf8" && continue
  sed -i "s/^# *\($l.UTF-8 UTF-8\)/\1/" /etc/locale.gen
  grep -qx "$l.UTF-8 UTF-8" /etc/locale.gen || echo "$l.UTF-8 UTF-8" >> /etc/locale.gen
  generate=1
done
if [ "$generate" = 1 ]; then
  echo "install-deps: generating locales"
  locale-gen >/dev/null
fi

# The posix thread model is the one GoogleTest needs; make sure the compiler is there.
command -v i686-w64-mingw32-g++-posix >/dev/null || {
  echo "install-deps: i686-w64-mingw32-g++-posix not found after installing" >&2; exit 1; }

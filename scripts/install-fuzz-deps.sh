#!/usr/bin/env bash
# Installs the host compiler with libFuzzer and the sanitizers for the fuzz scripts (Debian 12,
# as root). Safe to run again: it only calls apt when clang++ or its fuzzer runtime is missing.
set -euo pipefail
missing=()
command -v clang++ >/dev/null || missing+=(clang)
dpkg-query -W -f='${Status}\n' libclang-rt-14-dev 2>/dev/null | grep -q 'install ok installed' \
  || missing+=(libclang-rt-14-dev)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "fuzz: ${missing[*]} missing; run as root or install them" >&2
    exit 2
  fi
  echo "fuzz: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

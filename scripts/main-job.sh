#!/usr/bin/env bash
# The main job: installs what is missing, builds install.exe, makes a sample package, runs
# install.exe on it in a throwaway Wine prefix and shows what the run did: exit code, the
# message boxes and pages shown, the files written, the installations register and the
# install log.
#   main-job.sh [installer switches...]      default: /silent
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" >/dev/null
switches=("$@")
[ ${#switches[@]} -eq 0 ] && switches=(/silent)

job="$root/build/main-job"
"$root/tests/wine/prefix.sh" setup "$job"
trap '"$root/tests/wine/prefix.sh" cleanup "$job"' EXIT
export WINEPREFIX="$job/prefix" HOME="$job/home" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
drive_c="$WINEPREFIX/drive_c"

echo "== sample package"
"$root/tools/make-package.py" "$drive_c/package" --stub "$root/build/bin/stubprogram.exe"
cp "$root/build/bin/install.exe" "$drive_c/package/install.exe"
(cd "$drive_c/package" && find . -type f | sed 's|^\./||' | \
  awk -F/ '{ top = (NF > 2) ? $1 "/" $2 "/" : (NF == 2 ? $1 "/ (files at the top)" : $0); n[top]++ } END { for (t in n) printf "   %-40s %4d file(s)\n", t, n[t] }' | sort)
echo "   $(cd "$drive_c/package" && find . -type f | wc -l) files, $(cd "$drive_c/package" && find . -name '*_' | wc -l) of them compressed"

echo "== run: C:\\package\\install.exe ${switches[*]}"
marker="$job/before-run"
touch "$marker"; sleep 1
set +e
LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 wine "$root/build/bin/rundriver.exe" --timeout=600 \
  'C:\package\install.exe' "${switches[@]}" 2>&1 | tr -d '\r'
set -e

echo "== files written by the run (outside the Windows folder)"
written=$(cd "$drive_c" && find . -path ./windows -prune -o -type f -newer "$marker" -print | \
          sed 's|^\./|   C:/|' | sort)
if [ -n "$written" ]; then echo "$written"; else echo "   (none)"; fi

register="$drive_c/users/Public/quilnoinstall.ini"
echo "== installations register (C:\\users\\Public\\quilnoinstall.ini)"
if [ -f "$register" ]; then tr -d '\r' <"$register" | sed 's/^/   /'; else echo "   (none)"; fi

echo "== install log"
logs=$(find "$drive_c" -path "$drive_c/windows" -prune -o -name 'qlnoin*.log' -print 2>/dev/null || true)
if [ -n "$logs" ]; then
  for l in $logs; do echo "   $l:"; iconv -f CP1252 -t UTF-8 "$l" | tr -d '\r' | sed 's/^/      /'; done
else
  echo "   (none: the run logged no errors, or did not get as far as the log)"
fi

#!/usr/bin/env bash
# The main job: installs what is missing, builds install.exe, makes a realistic sample package,
# installs it with install.exe in a throwaway Wine prefix and shows what the run did: the
# exit code, the message boxes and pages shown, the folders installed, the installations
# register, the uninstall entry, the file associations, the shortcuts with their targets (read
# back with lnkinfo), the settings keys written, the programs started and the install log.
#   main-job.sh [installer switches...]      default: /silent /t:Quilno
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" >/dev/null
switches=("$@")
# A silent new installation needs a target: without one the destination page offers several
# folder names and waits for the user.
[ ${#switches[@]} -eq 0 ] && switches=(/silent /t:Quilno)

job="$root/build/main-job"
"$root/tests/wine/prefix.sh" setup "$job"
trap '"$root/tests/wine/prefix.sh" cleanup "$job"' EXIT
export WINEPREFIX="$job/prefix" HOME="$job/home" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
drive_c="$WINEPREFIX/drive_c"
user_dir=$(find "$drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -1)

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
# The stand-in programs of the package note every start in this file.
QUILNO_STUB_LOG='C:\programs-started.txt' LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 \
  wine "$root/build/bin/rundriver.exe" --timeout=600 'C:\package\install.exe' "${switches[@]}" \
  2>&1 | tr -d '\r' | tee "$job/run.txt"
set -e

code=$(sed -n 's/.*ended with exit code \([0-9]*\)$/\1/p' "$job/run.txt" | tail -1)
case "$code" in
  0) meaning="installed or updated" ;;
  1602) meaning="cancelled by the user" ;;
  1603) meaning="the installation failed" ;;
  1605) meaning="an update package, but no installation to update" ;;
  1619) meaning="the package cannot be used" ;;
  1633) meaning="this Windows version is refused" ;;
  1639) meaning="the command line is refused" ;;
  *) meaning="no exit code (the run did not end)" ;;
esac
echo "== exit code: ${code:-none} ($meaning)"

echo "== folders installed"
for folder in "$drive_c/Program Files/Quilno" "$drive_c/Program Files (x86)/Quilno" \
              "$drive_c/Quilno" "$drive_c/users/Public/Quilno" "$user_dir/AppData/Roaming/Quilno"; do
  [ -d "$folder" ] || continue
  files=$(find "$folder" -type f | wc -l)
  echo "   C:/${folder#"$drive_c/"}  ($files files)"
  (cd "$folder" && find . -mindepth 1 -maxdepth 1 | sed 's|^\./||' | sort | tr '\n' ' ' | fold -s -w 90 | sed 's/^/      /')
  echo
done
left=$(find "$drive_c" -path "$drive_c/windows" -prune -o -path "$drive_c/package" -prune -o \
         -type f \( -iname '*.ex_' -o -iname '*.dl_' -o -iname '*.md_' -o -iname '*.bm_' -o -iname '*.pd_' \) \
         -newer "$marker" -print | wc -l)
echo "   compressed files left unexpanded: $left"

register="$drive_c/users/Public/quilnoinstall.ini"
echo "== installations register (C:\\users\\Public\\quilnoinstall.ini)"
if [ -f "$register" ]; then tr -d '\r' <"$register" | sed 's/^/   /'; else echo "   (none)"; fi

reg_show() {  # key: its values as reg.exe lists them (the installer's 32-bit view)
  wine reg query "$1" /s /reg:32 2>/dev/null | tr -d '\r' | sed '/^$/d; s/^/   /'
}
echo "== uninstall entry"
found=0
for hive in HKLM HKCU; do
  for key in $(wine reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /reg:32 2>/dev/null \
               | tr -d '\r' | grep -i '\\Quilno[0-9]*$'); do
    found=1; reg_show "$key"
  done
done
[ $found = 1 ] || echo "   (none)"

echo "== file associations"
for ext in mdl scb pmd; do
  for hive in HKLM HKCU; do
    progid=$(wine reg query "$hive\\Software\\Classes\\.$ext" /ve /reg:32 2>/dev/null | tr -d '\r' \
             | awk '/REG_SZ/ { $1=""; $2=""; sub(/^  */, ""); print }' || true)
    [ -n "$progid" ] || continue
    command=$(wine reg query "$hive\\Software\\Classes\\$progid\\shell\\open\\command" /ve /reg:32 2>/dev/null \
              | tr -d '\r' | awk '/REG_SZ/ { $1=""; $2=""; sub(/^  */, ""); print }' || true)
    echo "   .$ext ($hive) -> $progid: $command"
  done
done

echo "== shortcuts (read back with lnkinfo)"
shortcuts=$(find "$drive_c/users" "$drive_c/ProgramData/Microsoft/Windows/Start Menu" \
              "$drive_c/Program Files" "$drive_c/Quilno" -name '*.lnk' -newer "$marker" 2>/dev/null | sort || true)
if [ -z "$shortcuts" ]; then echo "   (none)"; fi
while IFS= read -r link; do
  [ -n "$link" ] || continue
  target=$(lnkinfo "$link" 2>/dev/null | sed -n 's/^[[:space:]]*Local path[[:space:]]*: //p' | head -1 || true)
  folder=$(lnkinfo "$link" 2>/dev/null | sed -n 's/^[[:space:]]*Working directory[[:space:]]*: //p' | head -1 || true)
  echo "   C:/${link#"$drive_c/"}"
  echo "      -> ${target:-?}   (in ${folder:-?})"
done <<<"$shortcuts"

echo "== settings keys written"
while IFS= read -r ini; do
  echo "   C:/${ini#"$drive_c/"}"
  tr -d '\r' <"$ini" | sed 's/^/      /'
done < <(find "$drive_c" -path "$drive_c/windows" -prune -o -path "$drive_c/package" -prune -o \
           -iname quilno.ini -newer "$marker" -print 2>/dev/null | sort)

echo "== programs started by the run"
if [ -f "$drive_c/programs-started.txt" ]; then
  tr -d '\r' <"$drive_c/programs-started.txt" | awk -F'|' '{ print "   " $2 "   (in " $3 ")" }'
else
  echo "   (none)"
fi

echo "== install log"
logs=$(find "$drive_c" -path "$drive_c/windows" -prune -o -iname 'qlnoin*.log' -print 2>/dev/null || true)
if [ -n "$logs" ]; then
  while IFS= read -r l; do
    echo "   kept: C:/${l#"$drive_c/"}"
    iconv -f CP1252 -t UTF-8 "$l" | tr -d '\r' | sed 's/^/      /'
  done <<<"$logs"
else
  echo "   not kept (a run without errors deletes its log)"
fi

#!/usr/bin/env bash
# End-to-end: the real install.exe as a process, driven by rundriver.exe, installing a sample
# package (programs are the stub program) on the test prefix's own machine, then read back
# from the Linux side and with Wine's reg.exe and lnkinfo, not through the installer.
#   install-run.sh <run-folder> <install.exe> <rundriver.exe> <make-package.py> <stub.exe> <case>
# Cases: silent-modern, silent-classic, per-user, exit-1639, exit-1605, exit-1603, and the
# unattended-* cases: runs where nobody answers anything (rundriver --unattended), each of
# which must end by itself, show no message box and leave its reason in a log on disk.
# These cases install on the prefix's real folders and registry, so CTest runs them one at a
# time (a resource lock) and each starts by removing what an earlier run left.
set -u
run=$1 installer=$2 driver=$3 maker=$4 stub=$5 case=$6
export WINEPREFIX="$run/prefix" HOME="$run/home" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

c="$WINEPREFIX/drive_c"
pkg="$c/e2e-install-$case"
pkg_win="C:\\e2e-install-$case"
out=$(mktemp)
fail() { echo "FAIL: $case: $*"; echo "--- run output ---"; cat "$out"; exit 1; }

# The in-process tests running beside these ones record their installations in registers of
# their own, under the low numbers, but the uninstall keys named after those numbers are in the
# one registry. The installation here gets number 0020: the numbers below it are taken by
# installations the installer never lists (modern ones outside the program-files folders).
number=0020
uninstall_key="HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quilno$number"
user_uninstall_key="HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quilno$number"
take_register_numbers() {
  local i n
  {
    printf '[INSTALLATIONS]\r\n'
    for i in $(seq 1 19); do printf '%04d=C:\\e2e-taken\\%d\\\r\n' "$i" "$i"; done
    for i in $(seq 1 19); do
      printf '[%04d]\r\nNAMSYS=C:\\e2e-taken\\%d\\\r\nNAMHOM=Taken%d\r\nNAMEXEGR=Quilno.exe\r\nPATHMODE=MODERN\r\n' \
        "$i" "$i" "$i"
    done
  } >"$c/users/Public/quilnoinstall.ini"
  for i in $(seq 1 19); do mkdir -p "$c/e2e-taken/$i"; printf 'program' >"$c/e2e-taken/$i/Quilno.exe"; done
}
reg_value() {  # key value: the value's data, empty when missing (the 32-bit view, as written)
  wine reg query "$1" /v "$2" /reg:32 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { $1=""; $2=""; sub(/^  */, ""); print }'
}
ini_value() {  # file section key
  tr -d '\r' <"$1" | awk -v s="[$2]" -v k="$3" '$0 == s { on=1; next } /^\[/ { on=0 } on && index($0, k "=") == 1 { print substr($0, length(k) + 2) }'
}
link_path() { lnkinfo "$1" 2>/dev/null | sed -n 's/^[[:space:]]*Local path[[:space:]]*: //p'; }

# What an earlier installation on this prefix left.
clean_machine() {
  rm -rf "$c/Program Files/Quilno" "$c/Program Files (x86)/Quilno" "$c/Quilno" "$c/QUILNO" \
         "$c/users/Public/Quilno" "$c/users/Public/quilnoinstall.ini" "$c/e2e-taken" \
         "$c/users/Public/Desktop/"Quilno*.lnk "$c/users/Public/Desktop/"*.lnk \
         "$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quilno"
  for u in "$c/users/"*/; do
    rm -rf "$u/AppData/Roaming/Quilno" "$u/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quilno"
  done
  find "$c/users" -name 'qlnoin*.log' -delete 2>/dev/null
  wine reg delete "$uninstall_key" /f /reg:32 >/dev/null 2>&1
  wine reg delete "$user_uninstall_key" /f /reg:32 >/dev/null 2>&1
}

program=install.exe
markers=()
driver_opts=(--confirm-dialogs)
case $case in
  exit-1605|unattended-1605) markers=(--marker update) ;;
  per-user) program=install_me.exe ;;
esac
case $case in unattended-*) driver_opts=(--unattended) ;; esac
clean_machine
take_register_numbers
"$maker" "$pkg" --stub "$stub" "${markers[@]}" >/dev/null || fail "no package"
cp "$installer" "$pkg/$program"
temp_log() { find "$c/users" -name qlnoinst.log 2>/dev/null | head -1; }
# The log this run made at the fallback place on C: (its command line has no package folder).
fallback_log() { grep -lax "Command line: ${args[*]}"$'\r' "$c"/qlnoin*.log 2>/dev/null | head -1; }
log_has() {  # log-file text: the log holds a line with the text
  [ -n "$1" ] && [ -f "$1" ] && tr -d "\r" <"$1" | grep -aqF -- "$2"
}
# The log says each text, and its last line states the outcome and the exit code.
expect_log() {  # log-file code text...
  local file=$1 code=$2 text; shift 2
  for text in "$@"; do log_has "$file" "$text" || fail "the log ($file) does not say: $text"; done
  [ -n "$file" ] && tr -d '\r' <"$file" | tail -1 | grep -q "^Result: .*(exit code $code)\$" \
    || fail "the log ($file) does not end with exit code $code"
}
# A small drive S: (a 2 MB tmpfs), for the free-space check; mounting needs root.
small_drive=""
use_small_drive() {
  small_drive="$run/drives/s-$case"
  mkdir -p "$small_drive"
  if ! mount -t tmpfs -o size=2m tmpfs "$small_drive" 2>/dev/null; then
    echo "SKIP: $case: no tmpfs can be mounted here"; rmdir "$small_drive"; exit 77
  fi
  ln -sfn "$small_drive" "$WINEPREFIX/dosdevices/s:"
}
drop_small_drive() {
  [ -n "$small_drive" ] || return 0
  rm -f "$WINEPREFIX/dosdevices/s:"
  umount "$small_drive" 2>/dev/null; rmdir "$small_drive" 2>/dev/null
}
trap drop_small_drive EXIT

case $case in
  silent-modern) args=(/silent /t:Quilno); expected=0 ;;
  silent-classic) args=(/silent '/t:C:\Quilno'); expected=0 ;;
  per-user) args=(/silent /t:Quilno); expected=0 ;;
  exit-1639) args=(/silent /classic /modern); expected=1639 ;;
  exit-1605) args=(/silent '/log:C:\e2e-1605.log'); expected=1605 ;;
  # A damaged compressed program in the package: it cannot be expanded, so it stays unwritten.
  exit-1603) head -c 20 "$pkg/Quilno/QuilnoSB.ex_" >"$pkg/damaged" && mv "$pkg/damaged" "$pkg/Quilno/QuilnoSB.ex_"
             args=(/silent /noshowlog /t:Quilno); expected=1603 ;;
  # Several suggested names on the destination page: the preselected one is taken.
  unattended-new) args=(/silent); expected=0 ;;
  # An installation is there, so a silent run updates: the name of one that is not there is
  # refused (nothing else is updated in its place).
  unattended-second) args=(/silent /t:Quilno2); expected=1603 ;;
  unattended-tmp) driver_opts+=('--env=TMP=C:\no-such-folder'); args=(/silent /t:Quilno); expected=1603 ;;
  unattended-log) args=(/silent '/log:C:\no-such-folder\q.log'); expected=1639 ;;
  unattended-cmdline) args=(/silent /update /complete); expected=1639 ;;
  unattended-package) rm -rf "$pkg/Quilno"; args=(/silent /t:Quilno); expected=1619 ;;
  unattended-1605) args=(/silent); expected=1605 ;;
  # A folder where the package's read-me goes: that one file cannot be written.
  unattended-copyerror) mkdir -p "$c/users/Public/Quilno/Texte/Liesmich.TX_/in-the-way"
                        args=(/silent /noshowlog /t:Quilno); expected=1603 ;;
  unattended-small) use_small_drive; args=(/silent '/t:S:\Quilno'); expected=1603 ;;
  # Someone at the screen presses Next on every page and OK on the message: the destination
  # page stays open, so the run does not end.
  interactive-small) use_small_drive; driver_opts=(--confirm-dialogs --timeout=40)
                     args=('/t:S:\Quilno'); expected=124 ;;
  *) echo "unknown case $case"; exit 2 ;;
esac

[ "$case" = unattended-tmp ] && rm -f $(fallback_log)
if [ "$case" = unattended-second ]; then
  LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 timeout 150 wine "$driver" --timeout=120 --unattended \
    "$pkg_win\\$program" /silent /t:Quilno >"$out" 2>&1
  grep -q "ended with exit code 0" "$out" || fail "the first installation failed"
fi
LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 timeout 150 wine "$driver" --timeout=120 "${driver_opts[@]}" \
  "$pkg_win\\$program" "${args[@]}" >"$out" 2>&1
tr -d '\r' <"$out" >"$out.txt"; mv "$out.txt" "$out"
if [ "$expected" = 124 ]; then
  grep -aq "no end after" "$out" || fail "the run ended by itself"
else
  grep -aq "ended with exit code $expected\$" "$out" || fail "exit code is not $expected"
fi
case $case in
  unattended-*)
    ! grep -aq "^message box" "$out" || fail "a message box waited for an answer"
    # Only the progress page may be seen: every other page confirms itself or is not shown.
    awk '/^dialog/ { if (d && !ok) bad = 1; d = 1; ok = 0; next }
         /^    / { if (/installation in progress/) ok = 1; next }
         { if (d && !ok) bad = 1; d = 0 }
         END { if (d && !ok) bad = 1; exit !bad }' "$out" && fail "a page was shown" ;;
esac

# The files of an installation: the programs expanded from the package (the stub program),
# none of the expanded kinds left under its package name.
check_files() {  # system folder, other folders...
  local system=$1; shift
  cmp -s "$system/Quilno.exe" "$stub" || fail "Quilno.exe in $system is not the package's program"
  cmp -s "$system/Hilfen/QuilnoConfig.exe" "$stub" || fail "no configuration program"
  local left
  left=$(find "$system" "$@" -type f \( -iname '*.ex_' -o -iname '*.dl_' -o -iname '*.pd_' \
           -o -iname '*.md_' -o -iname '*.bm_' \) | head -5)
  [ -z "$left" ] || fail "compressed files left: $left"
}

register="$c/users/Public/quilnoinstall.ini"
case $case in
  silent-modern)
    grep -q "^message box" "$out" && fail "a silent run showed a message box"
    check_files "$c/Program Files/Quilno" "$c/users/Public/Quilno" "$c/users/"*/AppData/Roaming/Quilno
    [ "$(ini_value "$register" $number PATHMODE)" = MODERN ] || fail "register: not modern"
    [ "$(ini_value "$register" $number NAMSYS)" = 'C:\Program Files\Quilno\' ] || fail "register: NAMSYS"
    ini="$c/users/Public/Quilno/quilno.ini"
    [ "$(ini_value "$ini" PATH WORKMODENEW)" = 1 ] || fail "quilno.ini: WORKMODENEW"
    [ "$(ini_value "$ini" OPTIONS LANGUAGE)" = 0440 ] || fail "quilno.ini: LANGUAGE"
    [ "$(reg_value "$uninstall_key" InstallLocation)" = 'C:\Program Files\Quilno' ] \
      || fail "uninstall entry: InstallLocation"
    [ "$(link_path "$c/users/Public/Desktop/Quilno 23.0.lnk")" = 'C:\Program Files\Quilno\Quilno.exe' ] \
      || fail "desktop shortcut"
    [ "$(link_path "$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quilno/Quilno 23.0.lnk")" \
      = 'C:\Program Files\Quilno\Quilno.exe' ] || fail "start-menu shortcut" ;;
  silent-classic)
    check_files "$c/Quilno"
    [ "$(ini_value "$register" $number PATHMODE)" = CLASSIC ] || fail "register: not classic"
    [ "$(ini_value "$c/Quilno/quilno.ini" PATH DRIVES)" = C ] || fail "quilno.ini: DRIVES"
    [ "$(ini_value "$c/Quilno/quilno.ini" PATH STARTUPDRIVE)" = 1 ] || fail "quilno.ini: STARTUPDRIVE"
    [ "$(reg_value "$uninstall_key" InstallLocation)" = 'C:\Quilno' ] || fail "uninstall entry"
    [ "$(link_path "$c/users/Public/Desktop/Quilno 23.0.lnk")" = 'C:\Quilno\Quilno.exe' ] \
      || fail "desktop shortcut" ;;
  per-user)
    check_files "$c/Program Files/Quilno"
    [ "$(reg_value "$user_uninstall_key" InstallLocation)" = 'C:\Program Files\Quilno' ] \
      || fail "no per-user uninstall entry"
    [ -z "$(reg_value "$uninstall_key" InstallLocation)" ] || fail "a machine uninstall entry"
    menu=$(echo "$c/users/"*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Quilno)
    [ "$(link_path "$menu/Quilno 23.0.lnk")" = 'C:\Program Files\Quilno\Quilno.exe' ] \
      || fail "no per-user start-menu shortcut"
    [ ! -e "$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quilno" ] \
      || fail "all-users start menu written" ;;
  exit-1605)
    # Unattended: no box waits for an answer; the reason is in the deployment log.
    ! grep -q "^message box" "$out" || fail "a message box was shown"
    tr -d '\r' <"$c/e2e-1605.log" | grep -q "prepared to be installed as update" \
      || fail "the log does not say that no installation was found"
    tr -d '\r' <"$c/e2e-1605.log" | grep -q "(exit code 1605)$" || fail "the log has no outcome line"
    rm -f "$c/e2e-1605.log" ;;
  unattended-new)
    check_files "$c/Program Files/Quilno"
    [ "$(ini_value "$register" $number NAMSYS)" = 'C:\Program Files\Quilno\' ] || fail "register: NAMSYS"
    [ "$(reg_value "$uninstall_key" InstallLocation)" = 'C:\Program Files\Quilno' ] \
      || fail "uninstall entry" ;;
  unattended-second)
    expect_log "$(temp_log)" 1603 "This name is not a usable installation folder"
    check_files "$c/Program Files/Quilno"
    [ ! -e "$c/Program Files/Quilno2" ] || fail "a second installation was made" ;;
  unattended-tmp)
    # TMP's folder cannot take the log: it is made at the fallback place, C:\qlnoinst.log, or
    # a numbered name beside it while a test running beside this one holds that file.
    log=$(fallback_log)
    expect_log "$log" 1603 "Error: Could not create log file!"
    [ ! -e "$c/Program Files/Quilno/Quilno.exe" ] || fail "files were copied"
    rm -f "$log" ;;
  unattended-log) expect_log "$(temp_log)" 1639 "Error: Could not create log file!" ;;
  unattended-cmdline) expect_log "$(temp_log)" 1639 "Bad parameter list: update and complete mode!" ;;
  unattended-package)
    expect_log "$(temp_log)" 1619 "QUILNO installation folder not found" \
      "package is possibly not complete" ;;
  unattended-1605) expect_log "$(temp_log)" 1605 "prepared to be installed as update" ;;
  unattended-copyerror)
    # The error page's default is taken: the rest is installed, recorded and registered, so
    # that the installation can be repaired or removed; the log names the file.
    expect_log "$(temp_log)" 1603 'Liesmich.TX_'
    cmp -s "$c/Program Files/Quilno/Quilno.exe" "$stub" || fail "the other files were not copied"
    [ "$(ini_value "$register" $number NAMSYS)" = 'C:\Program Files\Quilno\' ] || fail "not recorded"
    [ "$(reg_value "$uninstall_key" InstallLocation)" = 'C:\Program Files\Quilno' ] \
      || fail "no uninstall entry" ;;
  unattended-small)
    expect_log "$(temp_log)" 1603 "Not enough free space on drive S: for the installation"
    [ -z "$(ls -A "$small_drive")" ] || fail "something was written to the small drive" ;;
  interactive-small)
    grep -a -A1 "^message box" "$out" | grep -aq "Not enough free space on drive S: for the installation" \
      || fail "no message about the space"
    [ ! -e "$small_drive/Quilno/Quilno.exe" ] || fail "files were copied" ;;
  exit-1603)
    log=$(find "$c/users" -name qlnoinst.log 2>/dev/null | head -1)
    [ -n "$log" ] && grep -q "QuilnoSB" "$log" || fail "the log does not name the damaged program" ;;
esac
clean_machine
cat "$out"
echo "PASS: $case"
rm -f "$out"

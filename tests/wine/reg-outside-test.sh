#!/usr/bin/env bash
# Values written by the installer's registry layer, as Wine's own reg.exe sees them from
# outside the program, in the test run's prefix.
#   reg-outside-test.sh <run-folder> <regwrite.exe>
set -u
run=$1
tool=$2
here=$(cd "$(dirname "$0")" && pwd)
failures=0
passes=0

wine_do() { "$here/run.sh" "$run" "$@" 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }

check() {  # check <description> <command output> <extended regex>
  if grep -Eq "$3" <<<"$2"; then
    echo "ok: $1"; passes=$((passes + 1))
  else
    echo "FAILED: $1"; echo "  expected /$3/ in:"; sed 's/^/    /' <<<"$2"
    failures=$((failures + 1))
  fi
}

user='HKEY_CURRENT_USER\Software\QuilnoTests\Outside\Entry'
machine='HKEY_LOCAL_MACHINE\SOFTWARE\QuilnoTests\Outside\Entry'

wine_do "$tool" text "$user" DisplayName "Quilno 23.0" >/dev/null
wine_do "$tool" dword "$user" NoModify 1 >/dev/null
out=$(wine_do reg query 'HKCU\Software\QuilnoTests\Outside\Entry')
check "text value under the user's key" "$out" 'DisplayName +REG_SZ +Quilno 23\.0$'
check "number value under the user's key" "$out" 'NoModify +REG_DWORD +0x1$'

# A 32-bit program's machine keys under SOFTWARE are in the 32-bit view (Wow6432Node).
wine_do "$tool" text "$machine" InstallLocation 'C:\Program Files\Quilno' >/dev/null
out=$(wine_do reg query 'HKLM\SOFTWARE\QuilnoTests\Outside\Entry' /reg:32)
check "text value under the machine key (32-bit view)" "$out" 'InstallLocation +REG_SZ +C:\\Program Files\\Quilno$'
out=$(wine_do reg query 'HKLM\SOFTWARE\Wow6432Node\QuilnoTests\Outside\Entry' /reg:64)
check "the same key seen from the 64-bit view" "$out" 'InstallLocation +REG_SZ'

for key in "$user" "$machine"; do
  wine_do "$tool" remove "$key" >/dev/null
  wine_do "$tool" remove "${key%\\Entry}" >/dev/null
done
wine_do reg query 'HKCU\Software\QuilnoTests\Outside' >/dev/null
check "the user's keys are removed" "exit $?" '^exit 1$'
wine_do reg query 'HKLM\SOFTWARE\QuilnoTests\Outside' /reg:32 >/dev/null
check "the machine keys are removed" "exit $?" '^exit 1$'

echo "registry from outside: $passes checks passed, $failures failed"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# The sample packages of the whole-installation tests, written into the test prefix's C: drive
# once per test run: C:\e2epkg (standard) and C:\e2epkg-fa (with the FA program). Every
# program in them is the stub program, so that what the installer starts really starts and
# ends.
#   make-test-packages.sh <drive_c folder> <make-package.py> <stubprogram.exe>
set -euo pipefail
drive_c=$1 maker=$2 stub=$3
"$maker" "$drive_c/e2epkg" --stub "$stub"
"$maker" "$drive_c/e2epkg-fa" --stub "$stub" --fa

#!/usr/bin/env bash
# Runs a Windows test program under Wine in the test run's prefix (see prefix.sh).
#   run.sh <run-folder> <program.exe> [arguments...]
# The user-interface language is English unless QUILNO_TEST_LANG names another locale
# (for example de_DE.UTF-8); the template of that language is then loaded.
set -u
run_dir=$1; shift
export WINEPREFIX="$run_dir/prefix"
export HOME="$run_dir/home"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
lang="${QUILNO_TEST_LANG:-en_US.UTF-8}"
unset DISPLAY WAYLAND_DISPLAY LANGUAGE
exec env LANG="$lang" LC_ALL="$lang" wine "$@"

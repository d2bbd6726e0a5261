#!/usr/bin/env bash
# Walks the installer through every page on a display, in each language, on sample packages,
# and writes the pages as the runs showed them to docs/screenshots/<language>/<name>.png, with
# one contact sheet per language in docs/screenshots/<language>.png. Installs what it needs
# (as root), builds pagewalk.exe and the sample packages' stand-in program in ./build (or
# $QUILNO_BUILD_DIR), and runs each language in a throwaway Wine prefix of its own
# (build/screenshots-run/<language>) with Wine's X11 driver on an Xvfb display. Safe to run
# again.
#
#   tools/screenshots.sh [LANGUAGE...]     default: all nine languages
#
# The walks are tools/walks/*.walk (see tools/pagewalk.cpp); every language walks all of
# them, forward and back. Then the real install.exe is walked by keys alone
# (tools/walks/*.keys, see keywalk below), checking on each page where the keyboard focus
# is and which button is the default one. A walk that goes wrong (a page that does not open, a page whose
# caption or lists are not filled, a run that ends early or with another exit code) stops
# the script at once with exit code 2. Texts that do not fit their control and overlapping
# controls are listed at the end; the exit code is then 1.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILNO_BUILD_DIR:-$root/build}"
run="$build/screenshots-run"
out="$root/docs/screenshots"
languages=("$@")
[ ${#languages[@]} -gt 0 ] || languages=(de es fr hu nl pl ru en zh)

declare -A locale=([de]=de_DE [es]=es_ES [fr]=fr_FR [hu]=hu_HU [nl]=nl_NL [pl]=pl_PL
                   [ru]=ru_RU [en]=en_US [zh]=zh_CN)
# The ANSI code page of each locale: pagewalk reports texts in it.
declare -A codepage=([de]=1252 [es]=1252 [fr]=1252 [hu]=1250 [nl]=1252 [pl]=1250
                     [ru]=1251 [en]=1252 [zh]=936)
# The primary language id of each language's templates (a page shown in another language's
# template, because the language has none of its own, is not kept for it).
declare -A primary=([de]=07 [es]=0a [fr]=0c [hu]=0e [nl]=13 [pl]=15 [ru]=19 [en]=09 [zh]=04)
for l in "${languages[@]}"; do
  [ -n "${locale[$l]:-}" ] || { echo "screenshots: unknown language $l" >&2; exit 2; }
done
# The pages in the order of a run, for the contact sheets.
order=(121 121-keys 142 118 118-keys 144 144-collecting 136 136-keys 122 122-keys 122-keys-again
       122-classic 122-update 130 130-keys 140 123 123-collected 123-waiting 135 113)

# What is needed: the build and Wine tools, Xvfb and ImageMagick (install-deps.sh), Wine's own
# fonts (Tahoma for "MS Shell Dlg", Marlett for the caption buttons), a font with Chinese
# characters and the font of the contact sheets' labels.
if [ "$(id -u)" = 0 ]; then
  "$root/scripts/install-deps.sh"
  fonts=()
  for p in fonts-wine fonts-wqy-microhei fonts-dejavu-core; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || fonts+=("$p")
  done
  if [ ${#fonts[@]} -gt 0 ]; then
    echo "screenshots: installing ${fonts[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${fonts[@]}"
  fi
fi
for tool in wine wineserver Xvfb xdotool import convert montage cmake python3 mscompress iconv; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing" >&2; exit 2; }
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target pagewalk stubprogram installer keyprobe

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset LANGUAGE WAYLAND_DISPLAY LC_ALL

# A base prefix from the test template, switched to the X11 driver. Wine draws the window
# frames itself (there is no window manager), and "MS Shell Dlg" and the Chinese system font
# fall back to WenQuanYi Micro Hei for the characters that Tahoma lacks. Wine's drive Z: (the
# Linux root) is taken away: the lists of drives show what a workstation has, C: and D: fixed
# and N: on the network (A: and E:, removable and CD-ROM, are not offered).
base="$run/base"
"$root/tests/wine/prefix.sh" setup "$base" >/dev/null
"$root/tests/wine/prefix.sh" cleanup "$base"
cat > "$base/prefix/drive_c/x11.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Graphics"="x11"

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Decorated"="N"
"Managed"="N"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]
"Tahoma"="wqy-microhei.ttc,WenQuanYi Micro Hei"
"MS Shell Dlg"="wqy-microhei.ttc,WenQuanYi Micro Hei"
"Microsoft Sans Serif"="wqy-microhei.ttc,WenQuanYi Micro Hei"
"SimSun"="wqy-microhei.ttc,WenQuanYi Micro Hei"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"SimSun"="WenQuanYi Micro Hei"
"NSimSun"="WenQuanYi Micro Hei"
"Microsoft YaHei"="WenQuanYi Micro Hei"
REG
rm -f "$base/prefix/dosdevices/z:"
(
  export WINEPREFIX="$base/prefix" HOME="$base/home"
  cd "$base/prefix/drive_c"
  env -u DISPLAY LANG=C.UTF-8 wine regedit 'C:\x11.reg' </dev/null >/dev/null 2>&1
  env -u DISPLAY wineserver -w
)

# One display for all walks.
display=
for n in $(seq 90 189); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=$n; break; }
done
[ -n "$display" ] || { echo "screenshots: no free X display" >&2; exit 2; }
Xvfb ":$display" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >"$run/xvfb.log" 2>&1 &
xvfb=$!
prefix_now=
stop() {
  if [ -n "$prefix_now" ]; then WINEPREFIX="$prefix_now" wineserver -k 2>/dev/null || true; fi
  kill "$xvfb" 2>/dev/null || true
}
trap stop EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

report="$run/fit.txt"
: > "$report"

# One walk: pagewalk in the package folder, in the language's locale. Its output is kept in
# <language>/<walk>.txt and the report; a failed walk ends the script.
walk() {
  local l=$1 name=$2 package=$3 log="$run/$1/$2.txt"
  echo "screenshots: $l: $name"
  (cd "$WINEPREFIX/drive_c/$package" &&
   LANG=${locale[$l]}.UTF-8 LC_ALL=${locale[$l]}.UTF-8 \
     wine 'C:\walk\pagewalk.exe' --shots='C:\shots' --language="$l" "C:\\walk\\$name.walk" \
     </dev/null 2>/dev/null) | tr -d '\r' | iconv -f "CP${codepage[$l]}" -t UTF-8 > "$log" || true
  grep -v '^SHOT ' "$log" | sed 's/^/    /' || true
  cat "$log" >> "$report"
  if grep -q '^pagewalk: FAILED' "$log" || ! grep -q '^pagewalk: .* steps walked' "$log"; then
    echo "screenshots: the walk $name in $l failed; stopping" >&2
    exit 2
  fi
}

# One walk by keys alone (tools/walks/<name>.keys): the real install.exe, started from the
# package folder, gets its keys from xdotool as from a keyboard; keyprobe.exe checks before
# each key which page is shown, where the focus is and which button is the default one, and
# gives the window's place for a picture ("expect PAGE FOCUS DEFAULT [NAME]"). "keys" sends
# key names, "type" a text, "end" names the exit code (its low 8 bits, as Wine passes it on),
# "env NAME=VALUE" is set for the run.
keywalk() {
  local l=$1 name=$2 package=$3 log="$run/$1/$2.txt" script="$root/tools/walks/$2.keys"
  local args settings expected=0 pid code verb rest probe shot
  echo "screenshots: $l: $name (keys)"
  : > "$log"
  args=$(sed -n 's/^run *//p' "$script" | head -n 1)
  settings=$(sed -n 's/^env *//p' "$script")
  (cd "$WINEPREFIX/drive_c/$package" &&
   exec env LANG=${locale[$l]}.UTF-8 LC_ALL=${locale[$l]}.UTF-8 $settings wine install.exe $args \
     </dev/null >/dev/null 2>&1) &
  pid=$!
  while read -r verb rest; do
    case "$verb" in
      expect)
        set -- $rest
        probe=$(wine 'C:\walk\keyprobe.exe' --timeout=120 "$1" "$2" "$3" </dev/null 2>/dev/null |
                tr -d '\r') || true
        echo "$probe" >> "$log"
        if [[ "$probe" != KEYPAGE* ]]; then
          echo "    $probe"
          echo "screenshots: the walk $name in $l failed at \"expect $rest\"; stopping" >&2
          kill "$pid" 2>/dev/null || true
          exit 2
        fi
        # The X server gives the window its keyboard a moment after Windows did.
        sleep 0.3
        if [ -n "${4:-}" ]; then
          shot=($probe)
          import -window root -crop "$((shot[9] - shot[7]))x$((shot[10] - shot[8]))+${shot[7]}+${shot[8]}" \
            +repage "$WINEPREFIX/drive_c/shots/$4.bmp"
          echo "SHOT $4 $1 keys" >> "$log"
        fi ;;
      keys) xdotool key --delay 150 $rest ;;
      type) xdotool type --delay 80 "$rest" ;;
      end) expected=$rest ;;
    esac
  done < "$script"
  code=0
  wait "$pid" || code=$?
  grep -v '^SHOT ' "$log" | sed 's/^/    /' || true
  if [ "$code" != $((expected & 255)) ]; then
    echo "screenshots: the walk $name in $l ended with $code instead of $expected; stopping" >&2
    exit 2
  fi
}

for l in "${languages[@]}"; do
  lrun="$run/$l"
  rm -rf "$lrun"; mkdir -p "$lrun"
  cp -a "$base/prefix" "$lrun/prefix"
  cp -a "$base/home" "$lrun/home"
  for d in a d e n; do
    mkdir -p "$lrun/drives/$d"
    ln -sfn "$lrun/drives/$d" "$lrun/prefix/dosdevices/$d:"
  done
  export WINEPREFIX="$lrun/prefix" HOME="$lrun/home"
  prefix_now=$WINEPREFIX
  c="$WINEPREFIX/drive_c"
  mkdir -p "$c/walk" "$c/shots"
  cp "$build/bin/pagewalk.exe" "$root"/tools/walks/*.walk "$c/walk/"
  python3 "$root/tools/make-package.py" "$c/package" --stub "$build/bin/stubprogram.exe" >/dev/null
  python3 "$root/tools/make-package.py" "$c/package-nodisks" --no-disks >/dev/null

  walk "$l" package-error package-nodisks
  walk "$l" cancel package
  walk "$l" new package
  walk "$l" second package
  walk "$l" update package
  walk "$l" collect package
  # The same machine, by keys alone: cancel, update, a classic and a modern installation.
  cp "$build/bin/install.exe" "$c/package/"
  cp "$build/bin/keyprobe.exe" "$c/walk/"
  keywalk "$l" keys-cancel package
  keywalk "$l" keys-update package
  keywalk "$l" keys-classic package
  keywalk "$l" keys-modern package
  wineserver -k 2>/dev/null || true
  prefix_now=

  # PNG files with a palette, without time stamps (so an unchanged page gives the same file).
  # Only pages shown in the language's own template are kept for it.
  rm -rf "$out/$l"; mkdir -p "$out/$l"
  grep -h '^SHOT ' "$lrun"/*.txt | while read -r _ name id language; do
    [ "$id" != 0 ] && [ "$language" != keys ] || continue
    [ "${language:2:2}" = "${primary[$l]}" ] || continue
    convert "$c/shots/$name.bmp" -strip -define png:exclude-chunks=date,time PNG8:"$out/$l/$name.png"
  done
  # The key walks see the installer from outside, not which template it showed: their
  # pictures are kept where the page's own picture was (the language has the template).
  grep -h '^SHOT .* keys$' "$lrun"/*.txt | while read -r _ name id _; do
    [ -e "$out/$l/$id.png" ] || continue
    convert "$c/shots/$name.bmp" -strip -define png:exclude-chunks=date,time PNG8:"$out/$l/$name.png"
  done

  # The contact sheet: each page with its name below it, four to a row, in the order of a run.
  rm -rf "$run/tiles"; mkdir -p "$run/tiles"
  names=()
  for n in "${order[@]}"; do [ -e "$out/$l/$n.png" ] && names+=("$n"); done
  for f in "$out/$l"/*.png; do
    n=$(basename "$f" .png)
    [[ " ${names[*]} " == *" $n "* ]] || names+=("$n")
  done
  i=0
  for n in "${names[@]}"; do
    convert "$out/$l/$n.png" -background '#d0d4d8' -font DejaVu-Sans -pointsize 16 label:"$n" \
      -gravity center -append "$run/tiles/$(printf '%02d' $i).png"
    i=$((i + 1))
  done
  montage "$run/tiles"/*.png -tile 4x -geometry +10+10 -gravity north -background '#d0d4d8' \
    "$run/$l-sheet.png"
  convert "$run/$l-sheet.png" -strip -define png:exclude-chunks=date,time PNG8:"$out/$l.png"
  echo "screenshots: $out/$l.png: ${names[*]}"
done

if grep -q '^TIGHT' "$report"; then
  echo "screenshots: texts with little room to spare (another font may clip them):"
  grep '^TIGHT' "$report"
fi
if grep -q '^FIT' "$report"; then
  echo "screenshots: texts that do not fit or controls that overlap:"
  grep '^FIT' "$report"
  exit 1
fi

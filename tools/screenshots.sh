#!/usr/bin/env bash
# Renders every dialog template in every language it exists in and writes the screenshots to
# docs/screenshots/<language>/<dialog id>.png, and one contact sheet per language to
# docs/screenshots/<language>.png. Installs what it needs (as root), builds render-dialogs.exe
# in ./build (or $QUILNO_BUILD_DIR), and draws the pages under Xvfb with Wine's X11 driver in a
# throwaway Wine prefix (build/screenshots-run). Safe to run again.
#
#   tools/screenshots.sh [LANGUAGE...]     default: all nine languages
#
# Texts that do not fit their control and overlapping controls are listed at the end; the exit
# code is 1 when there were any.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILNO_BUILD_DIR:-$root/build}"
run="$build/screenshots-run"
out="$root/docs/screenshots"
languages=("$@")
[ ${#languages[@]} -gt 0 ] || languages=(de es fr hu nl pl ru en zh)

declare -A locale=([de]=de_DE [es]=es_ES [fr]=fr_FR [hu]=hu_HU [nl]=nl_NL [pl]=pl_PL
                   [ru]=ru_RU [en]=en_US [zh]=zh_CN)
# The ANSI code page of each locale: the renderer reports texts in it.
declare -A codepage=([de]=1252 [es]=1252 [fr]=1252 [hu]=1250 [nl]=1252 [pl]=1250
                     [ru]=1251 [en]=1252 [zh]=936)

# What is needed: the build and Wine tools, Xvfb and ImageMagick (install-deps.sh), Wine's own
# fonts (Tahoma for "MS Shell Dlg", Marlett for the caption buttons) and a font with Chinese
# characters.
if [ "$(id -u)" = 0 ]; then
  "$root/scripts/install-deps.sh"
  fonts=()
  for p in fonts-wine fonts-wqy-microhei; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || fonts+=("$p")
  done
  if [ ${#fonts[@]} -gt 0 ]; then
    echo "screenshots: installing ${fonts[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${fonts[@]}"
  fi
fi
for tool in wine xvfb-run convert montage cmake; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing" >&2; exit 2; }
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target render-dialogs

# A fresh prefix from the test template, switched to the X11 driver. Wine draws the window
# frames itself (there is no window manager), and "MS Shell Dlg" and the Chinese system font
# fall back to WenQuanYi Micro Hei for the characters that Tahoma lacks.
"$root/tests/wine/prefix.sh" setup "$run" >/dev/null
"$root/tests/wine/prefix.sh" cleanup "$run"
export WINEPREFIX="$run/prefix" HOME="$run/home" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset LANGUAGE WAYLAND_DISPLAY
cat > "$run/x11.reg" <<'REG'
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
env -u DISPLAY LANG=C.UTF-8 wine regedit "$run/x11.reg" </dev/null >/dev/null 2>&1
env -u DISPLAY wineserver -w

# Draw each language under Xvfb, in that language's locale (it sets the ANSI code page that
# converts the templates' texts, as on a Windows of that language).
bmp="$run/bmp"
rm -rf "$bmp"; mkdir -p "$bmp"
report="$run/fit.txt"
: > "$report"
for l in "${languages[@]}"; do mkdir -p "$bmp/$l"; done
export QUILNO_RENDER="$build/bin/render-dialogs.exe" QUILNO_BMP="$bmp" QUILNO_REPORT="$report"
export QUILNO_LANGS="${languages[*]}"
export QUILNO_LOCALES="$(for l in "${languages[@]}"; do printf '%s ' "${locale[$l]}"; done)"
export QUILNO_CODEPAGES="$(for l in "${languages[@]}"; do printf '%s ' "${codepage[$l]}"; done)"
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash -c '
  set -u
  read -r -a langs <<< "$QUILNO_LANGS"
  read -r -a locs <<< "$QUILNO_LOCALES"
  read -r -a cps <<< "$QUILNO_CODEPAGES"
  for i in "${!langs[@]}"; do
    l=${langs[$i]}
    LANG=${locs[$i]}.UTF-8 LC_ALL=${locs[$i]}.UTF-8 wine "$QUILNO_RENDER" "$l" "$(winepath -w "$QUILNO_BMP/$l" 2>/dev/null)" \
      </dev/null | tr -d "\r" | iconv -f "CP${cps[$i]}" -t UTF-8 | tee -a "$QUILNO_REPORT"
  done
  wineserver -k 2>/dev/null || true
'

# PNG files with a palette, without time stamps (so an unchanged page gives the same file).
png() { convert "$1" -strip -define png:exclude-chunks=date,time PNG8:"$2"; }
for l in "${languages[@]}"; do
  rm -rf "$out/$l"; mkdir -p "$out/$l"
  for f in "$bmp/$l"/*.bmp; do
    [ -e "$f" ] || continue
    png "$f" "$out/$l/$(basename "$f" .bmp).png"
  done
  # Each page with its dialog id below it, four to a row.
  rm -rf "$run/tiles"; mkdir -p "$run/tiles"
  for f in "$out/$l"/*.png; do
    convert "$f" -background '#d0d4d8' -font DejaVu-Sans -pointsize 16 label:"$(basename "$f" .png)" \
      -gravity center -append "$run/tiles/$(basename "$f")"
  done
  montage "$run/tiles"/*.png -tile 4x -geometry +10+10 -gravity north -background '#d0d4d8' \
    "$run/$l-sheet.png"
  png "$run/$l-sheet.png" "$out/$l.png"
  echo "screenshots: $out/$l.png ($(ls "$out/$l" | wc -l) pages)"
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

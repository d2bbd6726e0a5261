#!/usr/bin/env bash
# Draws the installer's icon (101) and the banner of the large pages (141) with ImageMagick.
# The results are committed; run this only to change the artwork.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/src/resources/art"
mkdir -p "$out"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

# Icon: a pattern piece (bodice block) in cream on a teal tile, with a dashed seam line and
# a notch, the way a pattern maker draws it.
draw_icon() {
  local s=$1
  convert -size 256x256 xc:none \
    -fill '#1f6f78' -draw 'roundrectangle 8,8 247,247 44,44' \
    -fill '#f6efe0' -stroke '#0b3c42' -strokewidth 6 \
    -draw 'path "M 70,48 L 128,64 L 186,48 L 204,110 L 186,212 L 70,212 L 52,110 Z"' \
    -fill none -stroke '#d9534f' -strokewidth 6 -draw 'stroke-dasharray 14 10 path "M 82,70 L 128,84 L 174,70"' \
    -stroke '#0b3c42' -strokewidth 8 -draw 'line 128,150 128,212' \
    -resize ${s}x${s} "$tmp/icon$s.png"
}
for s in 16 24 32 48 64 256; do draw_icon $s; done
convert "$tmp"/icon16.png "$tmp"/icon24.png "$tmp"/icon32.png "$tmp"/icon48.png \
        "$tmp"/icon64.png "$tmp"/icon256.png "$out/quilno.ico"

# Banner: 500 x 60 pixels, teal band with a measuring-tape edge, the product name and, on the
# right, pattern pieces with their seam lines. The banner is shown on the pages of every
# language, so it carries no words besides the product name.
ticks=""
for x in $(seq 4 8 496); do
  if [ $(( (x - 4) % 40 )) -eq 0 ]; then y=59; else y=55; fi
  ticks="$ticks line $x,50 $x,$y"
done
# A bodice block, a sleeve and a skirt panel, outlined in cream with a dashed seam allowance.
pieces='path "M 330,10 L 352,15 L 374,10 L 381,26 L 374,46 L 330,46 L 323,26 Z"'
pieces="$pieces path \"M 392,24 Q 412,4 432,24 L 428,46 L 396,46 Z\""
pieces="$pieces path \"M 448,10 L 474,10 L 484,46 L 438,46 Z\""
seams='path "M 334,16 L 352,20 L 370,16"'
seams="$seams path \"M 400,26 Q 412,14 424,26\""
seams="$seams path \"M 452,16 L 470,16\""
convert -size 500x60 gradient:'#1f6f78'-'#2c8c96' -rotate 0 \
  -fill '#f6efe0' -draw 'rectangle 0,50 500,60' \
  -stroke '#0b3c42' -strokewidth 1 -draw "$ticks" \
  -stroke none -fill '#f6efe0' -font DejaVu-Sans-Bold -pointsize 26 -annotate +18+36 'Quilno CAD' \
  -fill '#2c8c96' -stroke '#f6efe0' -strokewidth 2 -draw "$pieces" \
  -fill none -stroke '#f2b8b5' -strokewidth 1 -draw "stroke-dasharray 4 3 $seams" \
  -type TrueColor BMP3:"$out/banner.bmp"
echo "artwork written to $out"

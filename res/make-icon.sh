#!/bin/sh
# Makes res/veilmark.ico: 32x32, 48x48 and 256x256 from res/veilmark.svg,
# and 16x16 from res/veilmark-16.svg, drawn for that size.  The 256x256
# image is stored as PNG, as Windows Vista and later read it.  Then
# docs/icon-sizes.png, the icon's images side by side, read back from the
# icon file.
# Needs rsvg-convert (librsvg2-bin), icotool (icoutils) and ImageMagick.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rsvg-convert -w 16 -h 16 veilmark-16.svg -o "$tmp/16.png"
for size in 32 48 256; do
  rsvg-convert -w "$size" -h "$size" veilmark.svg -o "$tmp/$size.png"
done
icotool -c -b 32 -o veilmark.ico "$tmp/16.png" "$tmp/32.png" "$tmp/48.png" -r "$tmp/256.png"

mkdir "$tmp/frames"
icotool -x -o "$tmp/frames" veilmark.ico
set -- "$tmp"/frames/*_16x16x32.png "$tmp"/frames/*_32x32x32.png "$tmp"/frames/*_48x48x32.png \
  "$tmp"/frames/*_256x256x32.png
# No date chunks, so that the same icon gives the same picture.
convert "$1" \( "$2" "$3" "$4" -background none -gravity west -splice 24x0 \) \
  -background none -gravity south +append +repage \
  -define png:exclude-chunks=date,time ../docs/icon-sizes.png

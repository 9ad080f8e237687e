#!/bin/sh
# Makes res/veilmark.ico from res/veilmark.svg, at 16x16 and 32x32.
# Needs rsvg-convert (librsvg2-bin) and icotool (icoutils).
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in 16 32; do
  rsvg-convert -w "$size" -h "$size" veilmark.svg -o "$tmp/$size.png"
done
icotool -c -o veilmark.ico "$tmp/16.png" "$tmp/32.png"

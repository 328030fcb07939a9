#!/usr/bin/env bash
# Renders the PNG icons from packaging/icons/kolbran.svg (run after changing the drawing and
# commit the PNGs: the build and the package use them as they are). Needs rsvg-convert
# (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin"; exit 1; }
for size in 48 128 256; do
  rsvg-convert -w "$size" -h "$size" kolbran.svg -o "kolbran-$size.png"
done

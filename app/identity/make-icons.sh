#!/bin/sh
# Regenerates the committed PNG and ICO from the SVG, so all three stay one design.
# Needs gdk-pixbuf's thumbnailer with the librsvg loader, and ImageMagick.
set -eu
cd "$(dirname "$0")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
gdk-pixbuf-thumbnailer -s 48 io.github.sumiro.Sumiro.svg "$scratch/icon.png"
convert "$scratch/icon.png" -strip PNG32:io.github.sumiro.Sumiro.png
# 256-colour palette icon; the transparent margin survives as the ICO mask.
convert io.github.sumiro.Sumiro.png -colors 256 sumiro.ico

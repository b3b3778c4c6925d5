#!/bin/sh
# Regenerates the committed PNGs and ICO from the SVGs, so each edition's icons stay one design.
# Needs gdk-pixbuf's thumbnailer with the librsvg loader, and ImageMagick.
set -eu
cd "$(dirname "$0")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for id in io.github.sumiro.Sumiro io.github.sumiro.SumiroHiragana; do
    gdk-pixbuf-thumbnailer -s 48 "$id.svg" "$scratch/$id.png"
    convert "$scratch/$id.png" -strip "PNG32:$id.png"
done
# 256-colour palette icons, named by the program; the transparent margin survives as the ICO mask.
convert io.github.sumiro.Sumiro.png -colors 256 sumiro.ico
convert io.github.sumiro.SumiroHiragana.png -colors 256 sumiro-hiragana.ico

#!/bin/sh
# Regenerates the committed PNGs and ICOs from the SVGs, so each edition's icons stay one design:
# every <desktop id>.svg here is an edition's icon. Needs gdk-pixbuf's thumbnailer with the librsvg
# loader, and ImageMagick.
set -eu
cd "$(dirname "$0")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for svg in *.svg; do
    id=${svg%.svg}
    gdk-pixbuf-thumbnailer -s 48 "$svg" "$scratch/$id.png"
    convert "$scratch/$id.png" -strip "PNG32:$id.png"
    # A 256-colour palette icon; the transparent margin survives as the ICO mask.
    convert "$id.png" -colors 256 "$id.ico"
done

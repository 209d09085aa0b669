#!/bin/sh
# Redraws the default skin data/skin/mavi: builds the drawing tool, draws PNGs,
# converts them to GIF with ImageMagick and checks the window outline of the result.
# Needs Qt 6 development files, CMake and ImageMagick's convert.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKINGEN_BUILD:-$root/build-skingen}
out=$root/data/skin/mavi

cmake -S "$root/tools/skingen" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$build/skingen" draw "$work"

mkdir -p "$out"
for png in "$work"/*.png; do
    name=$(basename "$png" .png)
    [ "$name" = mask ] && continue
    # Opaque, 256 colours; dithering keeps the gradients smooth.
    convert "$png" -alpha off -dither FloydSteinberg -colors 256 "$out/$name.gif"
done

QT_QPA_PLATFORM=offscreen "$build/skingen" verify "$out" "$work/mask.png"

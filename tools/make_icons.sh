#!/bin/sh
# Redraws the application icon data/icons/hicolor (PNG sizes 16-256 and the SVG) with
# the skin's drawing tool, so the icon and the skin's logo stay one drawing.
# Needs Qt 6 development files and CMake.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKINGEN_BUILD:-$root/build-skingen}
cmake -S "$root/tools/skingen" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/skingen" icons "$root/data/icons/hicolor"

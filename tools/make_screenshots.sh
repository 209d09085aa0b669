#!/bin/sh
# Takes the screenshot the AppStream metainfo shows (data/screenshots/zavrek-playing.png):
# starts the built program under Xvfb on its embedded server, picks the first TV
# channel in the menu, waits until it plays and saves the window, cut to its skin's
# outline. Publish the file below the homepage's /screenshots/ after changing it.
# Needs a build (build/src/zavrek), xvfb-run, xdotool and ImageMagick.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
program=${ZAVREK_PROGRAM:-$root/build/src/zavrek}
out=$root/data/screenshots/zavrek-playing.png
mkdir -p "$(dirname "$out")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/shoot.sh" <<'SHOOT'
set -eu
LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 "$1" --home "$2/home" >"$2/log" 2>&1 &
pid=$!
sleep 12
window=$(xdotool search --sync --onlyvisible --classname zavrek | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
# The first channel row of the menu page (below its group's heading), in window pixels.
xdotool mousemove $((X + 585)) $((Y + 342)) click 1
xdotool mousemove $((X + 300)) $((Y + 20))
sleep 10
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2/shot.png"
kill "$pid"
SHOOT
xvfb-run -a -s "-screen 0 1280x1024x24" sh "$work/shoot.sh" "$program" "$work"
# Outside the skin's outline (its black pixels) the screenshot is transparent.
convert "$root/data/skin/mavi/back.gif" -fill white +opaque black "$work/outline.png"
convert "$work/shot.png" "$work/outline.png" -alpha off -compose CopyOpacity -composite \
    -strip "$out"
echo "$out"

#!/bin/sh
# Shows how the program's own drawing follows the colour theme: for the default
# blue theme, a warm one and a bright one, starts the built program under Xvfb
# on its embedded server with a fresh program folder and, with the keyboard
# alone, steps to the theme, starts a channel, and saves the main window, the
# newest announcement's popup and the options dialog (main-THEME.png,
# popup-THEME.png, options-THEME.png in the folder given, build/screenshots by
# default). Needs a build (build/src/zavrek), xvfb-run, xdotool and ImageMagick.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
program=${ZAVREK_PROGRAM:-$root/build/src/zavrek}
out=${1:-$root/build/screenshots}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/shoot.sh" <<'SHOOT'
set -eu
program=$1 work=$2 out=$3 name=$4 steps=$5
home=$work/home-$name
mkdir -p "$home"
# The newest announcement, for the popup F7 shows again.
printf '"Yeni kanal eklendi: Zavrek Belgesel. İyi seyirler!"\r\n' >"$home/news.dat"
LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 "$program" --home "$home" >"$work/log-$name" 2>&1 &
pid=$!
sleep 12
window=$(xdotool search --sync --onlyvisible --classname zavrek | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
# Caption buttons, then the theme arrows: Enter on the right one steps a theme.
xdotool key --delay 150 Tab Tab Tab Tab Tab
i=0
while [ "$i" -lt "$steps" ]; do xdotool key Return; sleep 0.6; i=$((i + 1)); done
# On through the options and lists buttons into the menu's search; a channel by
# its name.
xdotool key --delay 200 Tab Tab Tab
xdotool type --delay 80 Haber
xdotool key Return
sleep 9
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/main-$name.png"
xdotool key F7
# The popup slides up at the screen's lower right and stays a few seconds.
sleep 2.5
import -window root -crop 460x360+820+664 +repage "$out/popup-$name.png"
xdotool key F8
# F6 to the skin, then Tab to the options button; Space opens the dialog.
xdotool key --delay 200 F6 F6
xdotool key --delay 150 Tab Tab Tab Tab Tab space
sleep 3
# Matched without its "ç": xdotool compares bytes.
dialog=$(xdotool search --onlyvisible --name 'enekler' | head -1)
eval "$(xdotool getwindowgeometry --shell "$dialog")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/options-$name.png"
xdotool key Escape
kill "$pid"
wait "$pid" || true
SHOOT
for theme in "mavi 0" "kavun 8" "elma 1"; do
    set -- $theme
    xvfb-run -a -s "-screen 0 1280x1024x24" sh "$work/shoot.sh" "$program" "$work" "$out" "$1" "$2"
done
ls "$out"

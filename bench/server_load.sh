#!/usr/bin/env bash
# Load on the reference server with a 5,000-channel playlist: requests per second
# and 99th-percentile latency (wrk) for the menu (repeated, and with a new theme
# at every request so nothing can be reused), the player, announcement and
# ticker pages, from 1 to 256 concurrent clients, directly and through the
# shipped nginx front over two instances. Prints figures; asserts nothing.
#
# Usage: bench/server_load.sh [BUILD_DIR]   (DURATION=seconds per run, default 5;
#        CLIENTS="1 16 64 256"; CHANNELS=5000)
set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$src/build}
server_bin=$build/server/zavrek-server
duration=${DURATION:-5}
clients=${CLIENTS:-"1 16 64 256"}
channels=${CHANNELS:-5000}
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/install-packages.sh test installs it)"; exit 1; }
[ -x "$server_bin" ] || { echo "no $server_bin: build first"; exit 1; }

work=$(mktemp -d)
# shellcheck source=../server/deploy/loopback.sh
. "$src/server/deploy/loopback.sh"
trap 'loopback_stop_all; rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir -p "$work/data"
cp -a "$src/server/share/media/." "$work/data/"
chmod -R a+rX "$work/data"

# A playlist of the size operators run: groups of 250, a logo each.
{
    echo '#EXTM3U'
    for ((i = 1; i <= channels; i++)); do
        echo "#EXTINF:-1 tvg-id=\"kanal.$i\" tvg-chno=\"$i\" tvg-logo=\"media/logo-hls.png\" group-title=\"Grup $(((i - 1) / 250 + 1))\",Kanal $i Şehir Yayını"
        echo "media/klip.mp4"
    done
} >"$work/channels.m3u"

front_port=$(free_port)
common=(--announcements "$src/server/share/announcements.txt" --data "$work/data")
common+=(--public-host 127.0.0.1)
port_a=$(start_instance a "$work/channels.m3u" "${common[@]}")
adopt_instance a
port_b=$(start_instance b "$work/channels.m3u" "${common[@]}")
adopt_instance b
NGINX_WORKERS=2 NGINX_ACCESS_LOG=off render_front "$src/server/deploy/nginx.conf" "$front_port" \
    "$work/data" "$port_a" "$port_b"
start_front "$front_port"

# wrk's Lua: a different theme cookie at every request.
cat >"$work/newtheme.lua" <<'LUA'
local n = 0
request = function()
  n = n + 1
  local c = string.format("%06X", (n * 7919) % 16777216)
  wrk.headers["Cookie"] = "zavrek_renk=" .. c .. "-105DDE"
  return wrk.format(nil)
end
LUA

pages=(
    "menu|/zavrek_tr_v3/menu4.asp|"
    "menu, new theme each|/zavrek_tr_v3/menu4.asp|$work/newtheme.lua"
    "player|/wmp_player2.asp?url=kanal.2500|"
    "announcement|/zavrek_tr_v3/duyuru_oku.asp|"
    "ticker|/zavrek/altyazi_oku.asp|"
)

run_wrk() {
    local url=$1 c=$2 script=$3 threads=2
    [ "$c" -lt 2 ] && threads=1
    local args=(-t"$threads" -c"$c" -d"${duration}s" --latency -H "Host: 127.0.0.1:$4")
    [ -n "$script" ] && args+=(-s "$script")
    local out
    out=$(wrk "${args[@]}" "$url" 2>&1)
    local rps p99 errors
    rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
    p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
    errors=$(grep -E 'Non-2xx|Socket errors' <<<"$out" | tr -s ' ' | tr '\n' ';' || true)
    printf '%10s  %10s  %s\n' "${rps:-?}" "${p99:-?}" "$errors"
}

size=$(curl -s -H "Host: 127.0.0.1:$port_a" "http://127.0.0.1:$port_a/zavrek_tr_v3/menu4.asp" | wc -c)
echo "reference server load: $channels channels, menu page $size bytes, ${duration}s per run, $(nproc) cores"
for route in direct nginx; do
    if [ "$route" = direct ]; then base="http://127.0.0.1:$port_a"; host=$port_a; else base="http://127.0.0.1:$front_port"; host=$front_port; fi
    echo
    echo "== $route"
    printf '%-24s %8s  %10s  %10s\n' page clients "req/s" "p99"
    for entry in "${pages[@]}"; do
        IFS='|' read -r label path script <<<"$entry"
        for c in $clients; do
            printf '%-24s %8s  ' "$label" "$c"
            run_wrk "$base$path" "$c" "$script" "$host"
        done
    done
done

#!/usr/bin/env bash
# The shipped nginx front (server/deploy/nginx.conf) on loopback: Debian's nginx
# before two zavrek-server instances, with a third instance as the origin of a
# relayed channel. Pages, ranges and the relay work through it, and stopping one
# instance in the middle of a stream of requests fails none of them.
#
# Usage: nginx_deploy_e2e.sh SOURCE_DIR ZAVREK_SERVER_BINARY
set -euo pipefail

src=$1
server_bin=$2
work=$(mktemp -d)
# shellcheck source=../../server/deploy/loopback.sh
. "$src/server/deploy/loopback.sh"
trap 'loopback_stop_all; rm -rf "$work"' EXIT
fail() { loopback_fail "$@"; }

# nginx's workers run as an unprivileged user when the test runs as root.
chmod 755 "$work"
mkdir -p "$work/data" "$work/input"
cp -a "$src/server/share/media/." "$work/data/"
echo "not for anyone" >"$work/data/.secret"
chmod -R a+rX "$work/data"
head -c 48 /dev/urandom | base64 >"$work/input/relay.key"
chmod 600 "$work/input/relay.key"

front_port=$(free_port)
public="127.0.0.1:$front_port"
common=(--announcements "$src/server/share/announcements.txt" --data "$work/data"
    --relay-key "$work/input/relay.key")
# nginx passes the name without the port ($host), as it does for viewers on port 80.
common+=(--public-host 127.0.0.1)

origin_port=$(start_instance origin "$src/server/share/channels.m3u" "${common[@]}")
adopt_instance origin
# The bundled channels and one that the page cannot fetch itself: it needs a
# user agent of its own, so it plays through the relay.
cp "$src/server/share/channels.m3u" "$work/input/channels.m3u"
cat >>"$work/input/channels.m3u" <<M3U
#EXTINF:-1 tvg-id="zavrek.uzak" group-title="Televizyon",Zavrek Uzak
#EXTVLCOPT:http-user-agent=ZavrekRelayTest/1.0
http://127.0.0.1:$origin_port/data/hls/index.m3u8
M3U
port_a=$(start_instance a "$work/input/channels.m3u" "${common[@]}")
adopt_instance a
port_b=$(start_instance b "$work/input/channels.m3u" "${common[@]}")
adopt_instance b
render_front "$src/server/deploy/nginx.conf" "$front_port" "$work/data" "$port_a" "$port_b"
start_front "$front_port"

front="http://$public"
get() { curl -sS --max-time 20 "$@"; }
code() { curl -s --max-time 20 -o /dev/null -w '%{http_code}' "$@"; }

# Pages: the menu lists the channels and its repeat comes from nginx's cache.
menu=$(get "$front/zavrek_tr_v3/menu4.asp")
grep -q 'Zavrek Klip' <<<"$menu" || fail "menu through nginx lacks the channels"
grep -q 'Zavrek Uzak' <<<"$menu" || fail "menu through nginx lacks the relayed channel"
cache=$(get -D - -o /dev/null "$front/zavrek_tr_v3/menu4.asp" | tr -d '\r' | sed -n 's/^X-Cache-Status: //Ip')
[ "$cache" = HIT ] || fail "the repeated menu was not served from the cache (X-Cache-Status: $cache)"
player=$(get "$front/wmp_player2.asp?url=zavrek.klip")
grep -q 'klip.mp4' <<<"$player" || fail "player page through nginx does not open the channel's stream"
[ "$(code "$front/vendor/hls.min.js")" = 200 ] || fail "hls.js through nginx"
[ "$(code "$front/vendor/mpegts.js")" = 200 ] || fail "mpegts.js through nginx"
[ "$(code "$front/reklam/tavsiye.asp?from=test")" = 200 ] || fail "recommendation through nginx"

# Ranges straight from disk, and the endless forms that only an instance makes.
size=$(stat -c %s "$work/data/klip.mp4")
headers=$(get -D - -o "$work/part" -r 100-199 "$front/data/klip.mp4" | tr -d '\r')
grep -q '^HTTP/1.1 206' <<<"$headers" || fail "range request did not answer 206"
grep -qi "^Content-Range: bytes 100-199/$size" <<<"$headers" || fail "wrong Content-Range: $headers"
cmp -s "$work/part" <(tail -c +101 "$work/data/klip.mp4" | head -c 100) || fail "range bytes differ from the file"
[ "$(code -H 'Range: bytes=999999999-' "$front/data/klip.mp4")" = 416 ] || fail "a range past the end is not 416"
live=$(get "$front/data/canli/live.m3u8")
grep -q '#EXT-X-MEDIA-SEQUENCE' <<<"$live" || fail "the live window through nginx: $live"
radio_bytes=$(curl -s --max-time 2 "$front/data/ritim.live.mp3" | wc -c || true)
[ "$radio_bytes" -gt 10000 ] || fail "the endless radio through nginx gave $radio_bytes bytes in 2 s"
for hidden in /data/.secret /data/canli/../.secret /.git/config; do
    c=$(code --path-as-is "$front$hidden")
    [ "$c" = 404 ] || [ "$c" = 400 ] || fail "$hidden answered $c"
done

# The relay: the address in the player page works through nginx, and each
# instance honours what the other handed out (one key file).
relay=$(get "$front/wmp_player2.asp?url=zavrek.uzak" | grep -o '/relay?[^"'"'"' <]*' | head -n 1 |
    sed -e 's/\\u0026/\&/g' -e 's/&amp;/\&/g' -e 's|\\/|/|g')
[ -n "$relay" ] || fail "the relayed channel's player page has no relay address"
listing=$(get "$front$relay")
grep -q '#EXTM3U' <<<"$listing" || fail "relay through nginx: $listing"
segment=$(grep -o '/relay?[^"]*' <<<"$listing" | head -n 1)
[ -n "$segment" ] || fail "relayed playlist has no relayed addresses"
[ "$(code "$front$segment")" = 200 ] || fail "relayed segment through nginx"
for p in "$port_a" "$port_b"; do
    c=$(code "http://127.0.0.1:$p$relay")
    [ "$c" = 200 ] || fail "instance on $p refused a relay address handed out by the other ($c)"
done

# An instance answers only for its own names.
[ "$(code -H 'Host: elsewhere.example' "http://127.0.0.1:$port_a/")" = 421 ] ||
    fail "an instance answered for a name it was not given"

# One instance stops while requests keep coming: none of them fails.
results="$work/results"
(
    for i in $(seq 1 240); do
        code "$front/reklamgoster_orta_v35.asp?n=$i"
        echo
        code "$front/data/canli/live.m3u8"
        echo
    done
) >"$results" &
loop=$!
sleep 1
kill -TERM "$(cat "$work/a.pid")"
wait "$loop"
total=$(grep -c . "$results")
bad=$(grep -vc '^200$' "$results" || true)
[ "$total" -eq 480 ] || fail "only $total of 480 requests were made"
[ "$bad" -eq 0 ] || fail "$bad of $total requests failed while an instance stopped: $(sort "$results" | uniq -c | tr '\n' ' ')"
grep -q 'stopped' "$work/a.log" || fail "instance a did not stop"

echo "PASS: pages, cache, ranges, live forms, relay and an instance stopping, through nginx"

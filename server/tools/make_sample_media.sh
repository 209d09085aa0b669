#!/usr/bin/env bash
# Generates the small sample media of the bundled channel list into server/share/media.
# The files are generated, never committed. Runs in well under a second when every
# file already exists; pass --force to build them again.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${ZAVREK_SAMPLE_MEDIA_DIR:-$here/share/media}
force=0
[ "${1:-}" = "--force" ] && force=1

command -v ffmpeg >/dev/null 2>&1 || { echo "make_sample_media: ffmpeg is missing" >&2; exit 1; }
mkdir -p "$out"

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

# Builds $1 by running the rest of the arguments, through a temporary name, so an
# interrupted run never leaves a half-written file that later runs would trust.
make_one() {
    local target=$1; shift
    if [ $force -eq 0 ] && [ -s "$out/$target" ]; then return; fi
    echo "make_sample_media: $target"
    "$@"
}

duration=20

video_webm() {
    local tmp="$out/.tmp-studio.webm"
    ff -f lavfi -i "testsrc2=size=480x270:rate=25:duration=$duration" \
       -f lavfi -i "sine=frequency=440:beep_factor=4:duration=$duration" \
       -vf "drawtext=text='Zavrek Stüdyo':fontcolor=white:fontsize=26:x=(w-tw)/2:y=h-50:box=1:boxcolor=black@0.5:boxborderw=8" \
       -c:v libvpx -b:v 400k -deadline realtime -cpu-used 8 -c:a libvorbis -q:a 2 "$tmp" 2>/dev/null ||
    ff -f lavfi -i "testsrc2=size=480x270:rate=25:duration=$duration" \
       -f lavfi -i "sine=frequency=440:beep_factor=4:duration=$duration" \
       -c:v libvpx -b:v 400k -deadline realtime -cpu-used 8 -c:a libvorbis -q:a 2 "$tmp"
    mv "$tmp" "$out/studio.webm"
}

# HLS in fragmented MP4 with VP9 and Opus: open codecs that the web engine plays
# through Media Source Extensions even when built without proprietary codecs.
video_hls() {
    local tmp="$out/.tmp-hls"
    rm -rf "$tmp"; mkdir -p "$tmp"
    ff -f lavfi -i "smptehdbars=size=480x270:rate=25:duration=$duration" \
       -f lavfi -i "sine=frequency=330:beep_factor=2:duration=$duration" \
       -vf "drawbox=x=0:y=ih-40:w=iw:h=40:color=black@0.6:t=fill,drawtext=text='%{pts\\:hms}':fontcolor=white:fontsize=22:x=12:y=h-32" \
       -c:v libvpx-vp9 -b:v 300k -deadline realtime -cpu-used 8 -row-mt 1 -g 50 -keyint_min 50 \
       -c:a libopus -b:a 64k -ar 48000 \
       -f hls -hls_time 4 -hls_playlist_type vod -hls_segment_type fmp4 \
       -hls_fmp4_init_filename init.mp4 -hls_segment_filename "$tmp/seg%03d.m4s" "$tmp/index.m3u8"
    rm -rf "$out/hls"
    mv "$tmp" "$out/hls"
}

# Live TV as IPTV channels send it: H.264 + AAC in MPEG-TS. Six two-second segments
# (a key frame at every segment start); the server loops them into an endless
# sliding-window playlist (live.m3u8 next to this loop.m3u8), so nothing is encoded
# while it runs.
video_live() {
    local tmp="$out/.tmp-canli"
    rm -rf "$tmp"; mkdir -p "$tmp"
    local seconds=12
    ff -f lavfi -i "testsrc2=size=640x360:rate=25:duration=$seconds" \
       -f lavfi -i "sine=frequency=523:beep_factor=3:sample_rate=48000:duration=$seconds" \
       -vf "drawbox=x=0:y=ih-44:w=iw:h=44:color=black@0.6:t=fill,drawtext=text='CANLI %{pts\\:hms}':fontcolor=white:fontsize=24:x=12:y=h-36" \
       -c:v libx264 -preset veryfast -profile:v main -pix_fmt yuv420p -b:v 600k \
       -g 50 -keyint_min 50 -sc_threshold 0 -force_key_frames "expr:gte(t,n_forced*2)" \
       -c:a aac -b:a 96k -ar 48000 -ac 2 \
       -f hls -hls_time 2 -hls_list_size 0 -hls_playlist_type vod -hls_segment_type mpegts \
       -hls_segment_filename "$tmp/seg%03d.ts" "$tmp/loop.m3u8" 2>/dev/null ||
    ff -f lavfi -i "testsrc2=size=640x360:rate=25:duration=$seconds" \
       -f lavfi -i "sine=frequency=523:beep_factor=3:sample_rate=48000:duration=$seconds" \
       -c:v libx264 -preset veryfast -profile:v main -pix_fmt yuv420p -b:v 600k \
       -g 50 -keyint_min 50 -sc_threshold 0 -force_key_frames "expr:gte(t,n_forced*2)" \
       -c:a aac -b:a 96k -ar 48000 -ac 2 \
       -f hls -hls_time 2 -hls_list_size 0 -hls_playlist_type vod -hls_segment_type mpegts \
       -hls_segment_filename "$tmp/seg%03d.ts" "$tmp/loop.m3u8"
    rm -rf "$out/canli"
    mv "$tmp" "$out/canli"
}

# A raw MPEG-TS channel as many IPTV lists name it (".../1234.ts"): H.264 + AAC in
# one transport stream, which the server sends over and over, paced at its bit rate
# (haber.live.ts), so it looks like an endless live stream.
video_ts() {
    local tmp="$out/.tmp-haber.ts"
    local seconds=24
    ff -f lavfi -i "testsrc2=size=640x360:rate=25:duration=$seconds" \
       -f lavfi -i "sine=frequency=659:beep_factor=2:sample_rate=48000:duration=$seconds" \
       -vf "drawbox=x=0:y=ih-44:w=iw:h=44:color=black@0.6:t=fill,drawtext=text='HABER %{pts\\:hms}':fontcolor=white:fontsize=24:x=12:y=h-36" \
       -c:v libx264 -preset veryfast -profile:v main -pix_fmt yuv420p -b:v 600k \
       -g 50 -keyint_min 50 -sc_threshold 0 -c:a aac -b:a 96k -ar 48000 -ac 2 \
       -f mpegts "$tmp" 2>/dev/null ||
    ff -f lavfi -i "testsrc2=size=640x360:rate=25:duration=$seconds" \
       -f lavfi -i "sine=frequency=659:beep_factor=2:sample_rate=48000:duration=$seconds" \
       -c:v libx264 -preset veryfast -profile:v main -pix_fmt yuv420p -b:v 600k \
       -g 50 -keyint_min 50 -sc_threshold 0 -c:a aac -b:a 96k -ar 48000 -ac 2 \
       -f mpegts "$tmp"
    mv "$tmp" "$out/haber.ts"
}

# A short H.264/AAC MP4, which the engine opens directly.
video_mp4() {
    local tmp="$out/.tmp-klip.mp4"
    ff -f lavfi -i "testsrc=size=480x270:rate=25:duration=10" \
       -f lavfi -i "sine=frequency=392:beep_factor=2:sample_rate=48000:duration=10" \
       -c:v libx264 -preset veryfast -profile:v main -pix_fmt yuv420p -b:v 400k \
       -c:a aac -b:a 96k -movflags +faststart -f mp4 "$tmp"
    mv "$tmp" "$out/klip.mp4"
}

radio_opus() {
    local tmp="$out/.tmp-ezgi.ogg"
    ff -f lavfi -i "aevalsrc=0.25*sin(2*PI*t*(262+131*floor(mod(t*2\,4))))*(1-mod(t*2\,1)*0.6)+0.1*sin(2*PI*t*131):s=48000:d=30" \
       -c:a libopus -b:a 48k "$tmp"
    mv "$tmp" "$out/ezgi.ogg"
}

radio_mp3() {
    local tmp="$out/.tmp-ritim.mp3"
    ff -f lavfi -i "aevalsrc=0.3*sin(2*PI*t*(196+98*mod(floor(t*3)\,3)))*exp(-4*mod(t*3\,1))+0.15*sin(2*PI*t*98):s=44100:d=30" \
       -c:a libmp3lame -b:a 64k -write_xing 0 -id3v2_version 0 "$tmp"
    mv "$tmp" "$out/ritim.mp3"
}

logo() {
    # Channel logos: small coloured badges, drawn here so no artwork is copied in.
    local name=$1 colour=$2 text=$3
    local tmp="$out/.tmp-$name.png"
    ff -f lavfi -i "color=c=$colour:s=64x64:d=1" -frames:v 1 \
       -vf "drawtext=text='$text':fontcolor=white:fontsize=26:x=(w-tw)/2:y=(h-th)/2" "$tmp" 2>/dev/null ||
    ff -f lavfi -i "color=c=$colour:s=64x64:d=1" -frames:v 1 "$tmp"
    mv "$tmp" "$out/$name.png"
}

make_one canli/loop.m3u8 video_live
make_one klip.mp4 video_mp4
make_one haber.ts video_ts
make_one studio.webm video_webm
make_one hls/index.m3u8 video_hls
make_one ezgi.ogg radio_opus
make_one ritim.mp3 radio_mp3
make_one logo-studio.png logo logo-studio '#2b6cb0' 'ST'
make_one logo-hls.png logo logo-hls '#c05621' 'CN'
make_one logo-ezgi.png logo logo-ezgi '#2f855a' 'EZ'
make_one logo-ritim.png logo logo-ritim '#6b46c1' 'RT'

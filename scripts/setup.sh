#!/usr/bin/env bash
# Brings a fresh Debian 12 machine to the point where the media center builds and runs:
# installs the missing Debian packages, fetches the npm pieces the reference server
# serves, generates the sample media and builds everything in Release.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${ZAVREK_BUILD_DIR:-$root/build}

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-multimedia-dev qt6-websockets-dev
    libqt6opengl6-dev libgl-dev
    # The reference server's HTTP; cpp-httplib only as the media-path fuzz target's client.
    libmicrohttpd-dev libcpp-httplib-dev zlib1g-dev qt6-declarative-dev
    ccache xvfb xauth x11-utils imagemagick ffmpeg dbus dbus-x11 libglib2.0-bin playerctl fonts-dejavu-core
    # openssl: the relay test makes itself a certificate.
    ca-certificates openssl nginx wrk
    desktop-file-utils appstream weston xwayland xdotool file
    clang libclang-rt-dev
)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null 2>&1 || { echo "setup: need root or sudo to install packages" >&2; exit 1; }
        sudo_cmd=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Front-end pieces served by the reference server come from npm, never from the repo.
if [ -f "$root/package.json" ]; then
    if [ ! -d "$root/node_modules" ] || [ "$root/package.json" -nt "$root/node_modules/.installed" ]; then
        (cd "$root" && npm install --no-audit --no-fund --loglevel=error && touch node_modules/.installed)
    fi
fi

# Sample media for the bundled channel list is generated, not committed.
if [ -x "$root/server/tools/make_sample_media.sh" ]; then
    "$root/server/tools/make_sample_media.sh"
fi

# Clones and work trees of the project share one compiler cache: paths below the
# source folder are taken relative to it.
export CCACHE_BASEDIR="$root"
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$build_dir"

#!/usr/bin/env bash
# Installs the Debian packages that are missing for building and running the media
# center, and for each PURPOSE named on top of that:
#
#   ./scripts/install-packages.sh [test] [package] [fuzz]
#
# Every list is written here once; the other scripts name the purposes they need.
set -euo pipefail

# Building and running the program and the reference server.
run=(
    build-essential cmake ninja-build pkg-config ccache
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-multimedia-dev
    libqt6opengl6-dev libgl-dev
    # The reference server's HTTP and compression; OpenSSL's libcrypto seals relay
    # handles and decrypts AES-128 HLS segments.
    libmicrohttpd-dev zlib1g-dev libssl-dev
    # List passwords go to the secret store the desktop provides (Secret Service or
    # KWallet); without one, the program falls back to a file only the user can read.
    qtkeychain-qt6-dev
    # npm fetches the pieces the server serves; ffmpeg generates the sample media and
    # converts the channels the web engine cannot decode.
    ca-certificates ffmpeg
    # Locks each ffmpeg helper in (server/convert/helperlock.h); the test suite needs it.
    bubblewrap
    # The session bus carries the desktop's media controls.
    dbus fonts-dejavu-core
)
command -v node >/dev/null 2>&1 || run+=(nodejs)
command -v npm >/dev/null 2>&1 || run+=(npm)

# The Debian package (scripts/package.sh): cpack reads the programs' libraries with file.
package=(file)

# The test suite (scripts/test.sh), which builds and checks the Debian package too.
test=(
    qt6-websockets-dev qt6-declarative-dev
    # One private X server and session bus for the run; the window tests read windows
    # (xwininfo, xprop), compare pictures, drive the mouse and the media controls.
    xvfb xauth x11-utils imagemagick xdotool playerctl libglib2.0-bin dbus-x11
    # A Wayland session with XWayland; the nginx front of the deployment test and the
    # load benchmark's client; the relay test makes itself a certificate.
    weston xwayland nginx wrk openssl
    # The validators of the menu entry and the AppStream metainfo.
    desktop-file-utils appstream
    # The accessibility bus, which the screen-reader test starts on its session bus.
    at-spi2-core
    # The formatting check (scripts/check-format.sh): Debian 12's clang-format is 14,
    # the version .clang-format is written for.
    clang-format
    # The native player the player tests drive.
    mpv
)

# The libFuzzer targets (scripts/fuzz.sh), built with the tests.
fuzz=(clang libclang-rt-dev libcpp-httplib-dev)

packages=("${run[@]}")
for purpose in "$@"; do
    case $purpose in
    test) packages+=("${test[@]}" "${package[@]}") ;;
    package) packages+=("${package[@]}") ;;
    fuzz) packages+=("${test[@]}" "${fuzz[@]}") ;;
    *) echo "install-packages: unknown purpose $purpose" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done
((${#missing[@]})) || exit 0

echo "install-packages: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "install-packages: need root or sudo to install packages" >&2; exit 1; }
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Debian starts a service when its package is installed: nginx would become the
# machine's web server on port 80. The tests start their own nginx on loopback, so
# while nginx is installed no service may start (policy-rc.d answers "forbidden"),
# and nginx's stays off at boot. Other installs start their services as usual.
policy=/usr/sbin/policy-rc.d
own_policy=0
remove_policy() { if ((own_policy)); then "${sudo_cmd[@]}" rm -f "$policy"; fi; }
trap remove_policy EXIT
installs_nginx=0
[[ " ${missing[*]} " == *" nginx "* ]] && installs_nginx=1
if ((installs_nginx)) && [ ! -e "$policy" ]; then
    own_policy=1
    printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$policy" >/dev/null
    "${sudo_cmd[@]}" chmod 755 "$policy"
fi
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
if ((installs_nginx)); then
    if [ -d /run/systemd/system ]; then
        "${sudo_cmd[@]}" systemctl disable --now nginx >/dev/null 2>&1 || true
    else
        "${sudo_cmd[@]}" update-rc.d nginx disable >/dev/null 2>&1 || true
    fi
fi

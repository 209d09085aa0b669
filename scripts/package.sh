#!/usr/bin/env bash
# Sets the machine up, builds in Release and writes the Debian package
# build/packages/zavrek_<version>_amd64.deb (program, standalone server and data).
# Install it with: sudo apt install ./build/packages/zavrek_<version>_amd64.deb
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" package
build_dir=${ZAVREK_BUILD_DIR:-$root/build}
(cd "$build_dir" && cpack -G DEB)
ls "$build_dir"/packages/*.deb

#!/usr/bin/env bash
# Sets the machine up, builds, and runs the whole test suite. Window tests need an
# X server; one private Xvfb serves the run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
build_dir=${ZAVREK_BUILD_DIR:-$root/build}
cd "$build_dir"
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --timeout 600 -j"$(nproc)" "$@"

#!/usr/bin/env bash
# Brings a fresh Debian 12 machine to the point where the media center builds and runs:
# installs the missing Debian packages, fetches the npm pieces the reference server
# serves, generates the sample media and builds everything in Release.
#
#   ./scripts/setup.sh [test] [package] [fuzz]
#
# Without purposes it installs only what building and running need, and a new build
# folder leaves the tests out; with "test" the tools of the test suite come on top and
# the tests are built too.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${ZAVREK_BUILD_DIR:-$root/build}

"$root/scripts/install-packages.sh" "$@"

# Front-end pieces served by the reference server come from npm, never from the repo.
# The development ones (the accessibility checker) serve the tests only. Each kind of
# install leaves its own stamp: one with them also does for running, one without
# them (which takes them away) never does for the tests.
if [ -f "$root/package.json" ]; then
    modules=$root/node_modules
    current() { [ -f "$1" ] && [ ! "$root/package.json" -nt "$1" ]; }
    if [[ " $* " == *" test "* || " $* " == *" fuzz "* ]]; then
        if ! current "$modules/.installed-dev"; then
            (cd "$root" && npm install --no-audit --no-fund --loglevel=error)
            touch "$modules/.installed" "$modules/.installed-dev"
        fi
    elif ! current "$modules/.installed" && ! current "$modules/.installed-dev"; then
        (cd "$root" && npm install --omit=dev --no-audit --no-fund --loglevel=error)
        rm -f "$modules/.installed-dev"
        touch "$modules/.installed"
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
# A build folder configured with the tests keeps them: their tools were installed then.
testing=()
if [[ " $* " == *" test "* ]]; then
    testing=(-DBUILD_TESTING=ON)
elif [ ! -f "$build_dir/CMakeCache.txt" ]; then
    testing=(-DBUILD_TESTING=OFF)
fi
# ZAVREK_WERROR=ON in the environment (scripts/test.sh sets it) makes warnings
# errors; unset, the build folder keeps what it was configured with.
werror=()
[ -n "${ZAVREK_WERROR:-}" ] && werror=(-DZAVREK_WERROR="$ZAVREK_WERROR")
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    "${testing[@]}" "${werror[@]}" >/dev/null
cmake --build "$build_dir"

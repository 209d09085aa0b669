#!/usr/bin/env bash
# Sets the machine up, builds, and runs the whole test suite. Window tests need an
# X server; one private Xvfb serves the run.
#
#   ./scripts/test.sh [CTEST ARGS]             the Release build in build/
#   ./scripts/test.sh --sanitize [CTEST ARGS]  the same suite built with AddressSanitizer
#                                              and UndefinedBehaviorSanitizer in
#                                              build-sanitize/; the first finding fails
#                                              the test it happens in
#
# Before building, the C++ files' formatting (scripts/check-format.sh) and the
# pages' scripts (scripts/lint-scripts.sh) are checked; both builds treat compiler
# warnings as errors (ZAVREK_WERROR).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
    sanitize=1
    shift
fi
# The build setup.sh makes is CI's: warnings stop it.
export ZAVREK_WERROR=ON
"$root/scripts/setup.sh" test
"$root/scripts/check-format.sh"
"$root/scripts/lint-scripts.sh"
build_dir=${ZAVREK_BUILD_DIR:-$root/build}

if ((sanitize)); then
    build_dir=${ZAVREK_SANITIZE_BUILD_DIR:-$root/build-sanitize}
    export CCACHE_BASEDIR="$root"
    launcher=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # RelWithDebInfo keeps the optimiser (the suite stays fast enough) and gives
    # reports file and line.
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZAVREK_SANITIZE=ON -DZAVREK_WERROR=ON "${launcher[@]}" >/dev/null
    cmake --build "$build_dir"
    supp="$root/tests/sanitizer-suppressions"
    # new_delete_type_mismatch=0: the web engine's own code (Chromium in
    # libQt6WebEngineCore) frees some objects through a base class of another size
    # when a page closes; ASan cannot suppress that check per library, and every
    # end-to-end test closes pages. All other reports stay on.
    export ASAN_OPTIONS="new_delete_type_mismatch=0:halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=0:strict_string_checks=0:check_initialization_order=1:allocator_may_return_null=1"
    export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
fi

cd "$build_dir"
# One private session bus for the run: without one, every test that touches the
# bus makes libdbus start a bus of its own by forking, which leaves daemons behind
# and, under AddressSanitizer, can hang the forked child for good.
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --timeout 600 -j"$(nproc)" "$@"

#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/fuzz_*.cpp) with clang into build-fuzz/ and runs
# each for SECONDS (default 60), starting from the hand-made seeds in fuzz/corpus/.
# Prints each target's execution count; fails when any target finds something.
# An input that fails is kept in build-fuzz/findings/<target>/; replay it with
#   build-fuzz/fuzz/<target> build-fuzz/findings/<target>/crash-...
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
build_dir=${ZAVREK_FUZZ_BUILD_DIR:-$root/build-fuzz}

"$root/scripts/install-packages.sh" fuzz
export CCACHE_BASEDIR="$root"
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=ON -DZAVREK_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build_dir" --target fuzzers

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
failed=()
summary=()
for src in "$root"/fuzz/fuzz_*.cpp; do
    name=$(basename "$src" .cpp)
    corpus="$build_dir/corpus/$name"
    findings="$build_dir/findings/$name"
    mkdir -p "$corpus" "$findings"
    log="$build_dir/$name.log"
    echo "fuzz: $name for ${seconds}s"
    # The run's corpus grows in the build folder; the seeds in the repository stay as
    # they are. The time limit per input is generous: on a loaded machine a quick
    # input can wait seconds for the processor.
    if "$build_dir/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
        -max_len=4096 -timeout=60 -rss_limit_mb=4096 -artifact_prefix="$findings/" \
        "$corpus" "$root/fuzz/corpus/$name" >"$log" 2>&1; then
        :
    else
        failed+=("$name")
        tail -n 40 "$log" >&2
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    summary+=("$(printf '%-28s %12s executions' "$name" "${runs:-?}")")
done
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
    echo "fuzz: findings in ${failed[*]} (inputs in $build_dir/findings/)" >&2
    exit 1
fi

#!/usr/bin/env bash
# Fails when a tracked C++ file is not formatted as .clang-format says. The style is
# written for Debian 12's clang-format, version 14; another version formats some
# constructs differently, so it is refused rather than trusted.
#
#   ./scripts/check-format.sh            check every tracked .h and .cpp
#   CLANG_FORMAT=/path/to/clang-format   use that binary
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
fmt=${CLANG_FORMAT:-clang-format}
command -v "$fmt" >/dev/null 2>&1 ||
    { echo "check-format: $fmt is missing (scripts/install-packages.sh test installs it)" >&2; exit 1; }
version=$("$fmt" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [ "$version" != 14 ]; then
    echo "check-format: clang-format 14 is needed, $fmt is version ${version:-unknown}" >&2
    exit 1
fi
git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
    { echo "check-format: needs a git checkout to know the tracked files" >&2; exit 1; }
# --dry-run -Werror names every place that differs and fails on the first file.
if ! git ls-files -z -- '*.h' '*.cpp' | xargs -0 "$fmt" --dry-run -Werror; then
    echo "check-format: files above differ from .clang-format; run clang-format -i on them" >&2
    exit 1
fi

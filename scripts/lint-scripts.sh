#!/usr/bin/env bash
# Lints the pages' scripts (the server's server/content/assets/*.js and the
# program's src/panes/ui/*.js) with ESLint 9 and eslint.config.mjs. ESLint is a
# development dependency in package.json: scripts/setup.sh test installs it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
eslint=$root/node_modules/.bin/eslint
[ -x "$eslint" ] ||
    { echo "lint-scripts: ESLint is missing (scripts/setup.sh test installs it)" >&2; exit 1; }
"$eslint" --max-warnings 0 server/content/assets/*.js src/panes/ui/*.js

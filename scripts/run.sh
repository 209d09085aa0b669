#!/usr/bin/env bash
# Sets the machine up, builds, and starts the media center. Without a configured
# content server it runs on its embedded reference server.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
exec "${ZAVREK_BUILD_DIR:-$root/build}/src/zavrek" "$@"

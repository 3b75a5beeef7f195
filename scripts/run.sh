#!/usr/bin/env bash
# Sets up the machine, builds, and starts Montaro.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec "${MONTARO_BUILD_DIR:-build}/src/app/montaro" "$@"

#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${MONTARO_BUILD_DIR:-build}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600 "$@"
# A short fuzzing pass when clang is there (MONTARO_FUZZ_SECONDS per target; 0 skips it).
if [ "${MONTARO_FUZZ_SECONDS:-30}" != 0 ]; then
  bash scripts/fuzz.sh
fi

#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test. Then runs the foundation, model and engine
# tests again under ThreadSanitizer (build-tsan/; MONTARO_SKIP_TSAN=1 leaves it out) and each fuzz
# target briefly when clang is there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${MONTARO_BUILD_DIR:-build}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600 "$@"
if [ "${MONTARO_SKIP_TSAN:-0}" != 1 ]; then
  bash scripts/tsan.sh
fi
# A short fuzzing pass when clang is there (MONTARO_FUZZ_SECONDS per target; 0 skips it).
if [ "${MONTARO_FUZZ_SECONDS:-30}" != 0 ]; then
  bash scripts/fuzz.sh
fi

#!/usr/bin/env bash
# Sets up the machine, checks that no file includes a layer above its own, builds, and runs every
# test. Then runs the foundation, model and engine tests again under ThreadSanitizer (build-tsan/;
# MONTARO_SKIP_TSAN=1 leaves it out) and each fuzz target briefly when clang is there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check-layers.sh
bash scripts/build.sh
BUILD_DIR=${MONTARO_BUILD_DIR:-build}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600 "$@" | tee "$BUILD_DIR/ctest.log"
if [ "${MONTARO_SKIP_TSAN:-0}" != 1 ]; then
  bash scripts/tsan.sh
fi
# A short fuzzing pass when clang is there (MONTARO_FUZZ_SECONDS per target; 0 skips it).
if [ "${MONTARO_FUZZ_SECONDS:-30}" != 0 ]; then
  if ! bash scripts/fuzz.sh > "$BUILD_DIR/fuzz.log" 2>&1; then
    tail -n 60 "$BUILD_DIR/fuzz.log"
    echo "fuzzing found a fault (whole log: $BUILD_DIR/fuzz.log)"
    exit 1
  fi
  echo "fuzzing: clean (log: $BUILD_DIR/fuzz.log)"
fi
# The closing count of the main test run.
total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$BUILD_DIR/ctest.log" | tail -n 1)
if [ -n "$total" ]; then
  set -- $total
  echo "tests: $(( $1 - $2 )) passed, $2 failed"
fi

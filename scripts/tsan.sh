#!/usr/bin/env bash
# Builds the foundation, model and engine tests with ThreadSanitizer into build-tsan/ (or
# $MONTARO_TSAN_BUILD_DIR) and runs them. Test folders that have no tests yet are skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${MONTARO_TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$BUILD_DIR" -DMONTARO_TSAN=ON -DMONTARO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
available=$(cmake --build "$BUILD_DIR" --target help | sed -e 's/^\.\.\. //' -e 's/: .*//')
targets=()
labels=()
for folder in foundation model engine; do
  if grep -qx "test_$folder" <<<"$available"; then
    targets+=("test_$folder")
    labels+=("$folder")
  fi
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "tsan: no tests to run"
  exit 0
fi
cmake --build "$BUILD_DIR" -j"${MONTARO_JOBS:-$(nproc)}" --target "${targets[@]}"
label_regex="^($(IFS='|'; echo "${labels[*]}"))\$"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp ${TSAN_OPTIONS:-}"
ctest --test-dir "$BUILD_DIR" -L "$label_regex" --output-on-failure -j"$(nproc)" --timeout 900

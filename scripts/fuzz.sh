#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $MONTARO_FUZZ_BUILD_DIR) and runs
# each one (or those named as arguments) for $MONTARO_FUZZ_SECONDS seconds (default 30), starting
# from its committed corpus in fuzz/corpus/<target>/. New inputs go to a scratch folder; a crash
# leaves its input in build-fuzz/artifacts/ and fails the script. Skips when clang is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then
  echo "fuzz: clang not found, skipped"
  exit 0
fi
BUILD_DIR=${MONTARO_FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_PER_TARGET=${MONTARO_FUZZ_SECONDS:-30}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -DMONTARO_FUZZ=ON -DMONTARO_TESTS=OFF -DMONTARO_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"${MONTARO_JOBS:-8}" --target "${targets[@]}"
mkdir -p "$BUILD_DIR/artifacts"
for t in "${targets[@]}"; do
  scratch=$(mktemp -d)
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds+=("fuzz/corpus/$t")
  options=()
  [ -f "fuzz/$t.dict" ] && options+=("-dict=fuzz/$t.dict")
  echo "fuzz: $t for ${SECONDS_PER_TARGET}s"
  log="$BUILD_DIR/artifacts/$t.log"
  set +e
  "$BUILD_DIR/fuzz/$t" -max_total_time="$SECONDS_PER_TARGET" -max_len=65536 -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$BUILD_DIR/artifacts/$t-" \
    "${options[@]}" "$scratch" "${seeds[@]}" >"$log" 2>&1
  status=$?
  set -e
  tail -n 25 "$log"
  rm -rf "$scratch"
  [ "$status" -eq 0 ] || { echo "fuzz: $t failed"; exit "$status"; }
done

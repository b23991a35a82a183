#!/usr/bin/env bash
# Builds the benchmarks in a Release tree (build-release/) and runs every one
# of them: each comparison prints its figures and, last, "ratio=X" (our speed
# over FFmpeg's). Timings are wall-clock: run on a quiet machine.
# Usage: scripts/bench.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build-release"}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMADRA_BENCH=ON \
      -DLUMADRA_TESTS=OFF -DLUMADRA_GUI=OFF -DLUMADRA_SANITIZE=OFF >/dev/null
targets=(audio-bench decode-bench title-bench)
if grep -q '^build bench/idct-bench' "$build/build.ninja" 2>/dev/null; then
  targets+=(idct-bench)
fi
cmake --build "$build" --target "${targets[@]}"
for name in ac3 mpa resample; do
  echo "== audio-bench $name"
  "$build/bench/audio-bench" "$name"
done
echo "== decode-bench"
"$build/bench/decode-bench"
echo "== title-bench"
"$build/bench/title-bench"
if [[ -x "$build/bench/idct-bench" ]]; then
  echo "== idct-bench"
  "$build/bench/idct-bench"
fi

#!/usr/bin/env bash
# Builds the benchmarks in a Release tree of their own (build-bench/) and
# runs every one of them: each comparison prints its figures and, last,
# "ratio=X" (our speed over FFmpeg's). Timings are wall-clock: run on a quiet
# machine. The tree is not the program's build-release/: configured with
# other options, the two would undo each other and rebuild everything.
# Usage: scripts/bench.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build-bench"}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMADRA_BENCH=ON \
      -DLUMADRA_TESTS=OFF -DLUMADRA_GUI=OFF -DLUMADRA_SANITIZE=OFF >/dev/null
# Every bench the tree defines (some depend on optional packages).
benches=()
for name in audio-bench decode-bench title-bench convert-bench idct-bench; do
  if grep -q "^build bench/$name:" "$build/build.ninja"; then
    benches+=("$name")
  fi
done
cmake --build "$build" --target "${benches[@]}"
for name in "${benches[@]}"; do
  case $name in
    audio-bench)
      # Runs every registered comparison, each under its own heading.
      "$build/bench/audio-bench" ;;
    *)
      echo "== $name"
      "$build/bench/$name" ;;
  esac
done

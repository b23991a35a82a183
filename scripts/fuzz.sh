#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan+UBSan) and runs each for
# FUZZ_SECONDS (default 20), seeded from fuzz/corpus/NAME and, when given,
# from the generated fixtures in FIXTURES_DIR/fuzz-seeds/NAME.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz"
seconds=${FUZZ_SECONDS:-20}
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DLUMADRA_FUZZ=ON -DLUMADRA_GUI=OFF -DLUMADRA_TESTS=OFF -DLUMADRA_BENCH=OFF \
      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build"
shopt -s nullglob
status=0
for target in "$build"/fuzz/fuzz_*; do
  name=${target##*/fuzz_}
  work=$(mktemp -d)
  seeds=()
  [[ -d "$top/fuzz/corpus/$name" ]] && seeds+=("$top/fuzz/corpus/$name")
  [[ -n "${FIXTURES_DIR:-}" && -d "$FIXTURES_DIR/fuzz-seeds/$name" ]] && seeds+=("$FIXTURES_DIR/fuzz-seeds/$name")
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 -artifact_prefix="$work/" "$work" "${seeds[@]}" \
        >"$work/log" 2>&1; then
    echo "fuzz target $name failed:"; tail -n 60 "$work/log"; status=1
  fi
  rm -rf "$work"
done
exit $status

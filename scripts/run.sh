#!/usr/bin/env bash
# Installs what is missing, builds the program (release; only the `lumadra`
# target and what it links, no tests, benchmarks or tools) and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-release"
program="$build/ui/lumadra"
# shellcheck source=program-build-options.sh source-path=SCRIPTDIR
source "$top/scripts/program-build-options.sh"
"$top/scripts/install-deps.sh"
if ! cmake -S "$top" -B "$build" "${program_build_options[@]}" >/dev/null; then
  echo "run.sh: configuring the build in $build failed; CMake's messages above say why." >&2
  exit 1
fi
if ! cmake --build "$build" --target lumadra; then
  echo "run.sh: building the program failed; the compiler's messages above say why." >&2
  exit 1
fi
if [[ ! -x "$program" ]]; then
  echo "run.sh: the build reported success but made no $program." >&2
  exit 1
fi
exec "$program" "$@"

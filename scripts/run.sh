#!/usr/bin/env bash
# Installs what is missing, builds the program (release) and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DLUMADRA_TESTS=OFF >/dev/null
cmake --build "$top/build-release"
if [[ -x "$top/build-release/ui/lumadra" ]]; then
  exec "$top/build-release/ui/lumadra" "$@"
fi
echo "Built. The program has no main window yet; the developer tools are in build-release/tools."

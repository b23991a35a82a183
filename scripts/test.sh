#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, compiles the program as users build it, makes
# the fixtures and runs every test (failing when one wrote outside its
# scratch folder), then builds and briefly runs the fuzz targets.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
build="$top/build-asan"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
jobs=$(nproc)
# Warnings are errors here (CMake's own switch, for every target): a warning
# in the program, a test, a bench or a tool stops the run.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DLUMADRA_SANITIZE=ON -DLUMADRA_BENCH=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
# The program in scripts/run.sh's configuration, warnings as errors: the
# users' build must not warn (a release build's optimiser warns where the
# sanitizer builds do not). A tree of its own, so that run.sh's is never
# reconfigured. The tests, benches and tools are built there too (not run):
# they must not warn at release optimisation either. The test switches add
# targets only, so the program's files compile there as in run.sh's tree and
# are compiled once for both.
# shellcheck source=program-build-options.sh source-path=SCRIPTDIR
source "$top/scripts/program-build-options.sh"
release="$top/build-release-check"
cmake -S "$top" -B "$release" "${program_build_options[@]}" -DLUMADRA_TESTS=ON -DLUMADRA_BENCH=ON \
      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$release" -j "$jobs"
# Every test, in scratch folders of the build tree; a test that wrote in the
# checkout, in its working folder or in the home folder fails the run.
"$top/scripts/ctest-in-scratch.sh" "$build" --output-on-failure -j "$jobs" | tee "$build/ctest.log"
# The conversion worker under ThreadSanitizer: its own build of what the
# stress test needs, on the media the sanitizer build made.
tsan="$top/build-tsan"
cmake -S "$top" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DLUMADRA_TSAN=ON -DLUMADRA_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$tsan" -j "$jobs" --target conversion_stress_test
LUMADRA_FIXTURES="$build/fixtures" LUMADRA_STRESS_RUNS=200 \
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/tests/convert/window_stress/tsan.supp" \
  "$tsan/tests/convert/window_stress/conversion_stress_test"
FIXTURES_DIR="$build/fixtures" "$top/scripts/fuzz.sh"
# The test count once more, last: the fuzz runs print after CTest.
summary=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$build/ctest.log" | tail -n 1)
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
failed=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$summary")
echo "tests: $((total - failed)) passed, $failed failed"

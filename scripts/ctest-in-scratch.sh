#!/usr/bin/env bash
# Runs CTest over BUILD (the other arguments are CTest's) and fails when the
# tests wrote anywhere but in their scratch folders.
#
# A test's scratch folder is one it makes in the temporary folder (gtest's
# TempDir(), std::filesystem::temp_directory_path(), QDir::tempPath()). Here
# the temporary folder is a new one of this run in the machine's, removed at
# the end, so that two runs never meet and nothing piles up; HOME is an
# empty folder in it, with the caches (fontconfig's, Qt's) sent beside.
# After the tests these must be as they were:
#   - the checkout (git status, ignored names included);
#   - the build tree (the tests' working folders), less what CTest writes
#     itself: Testing/, the fixtures' media, the lists of tests it finds in
#     each program (NAME[1]_tests.cmake);
#   - the home folder, still empty.
# Anything new there is named and the run fails, even when every test passed.
# Usage: scripts/ctest-in-scratch.sh BUILD [CTEST ARGUMENTS...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumadra-tests.XXXXXX")
# A folder a test left read-only must not stop the removal.
trap 'chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
home="$scratch/home"
mkdir -p "$scratch/cache" "$home"

checkout_state() {
  git -C "$top" status --porcelain --untracked-files=all --ignored=matching
}
# The build tree's entries (files and folders) apart from CTest's own.
build_entries() {
  (cd "$build" && find . \( -path ./Testing -o -path ./fixtures \) -prune \
     -o ! -name '*\[[0-9]\]_tests.cmake' ! -path ./ctest.log -print | LC_ALL=C sort)
}
# Its files written since `marker`, apart from CTest's own.
build_files_written_since() {
  (cd "$build" && find . \( -path ./Testing -o -path ./fixtures \) -prune \
     -o -type f -newer "$1" ! -name '*\[[0-9]\]_tests.cmake' ! -path ./ctest.log -print | LC_ALL=C sort)
}

checkout_before=$(checkout_state)
entries_before=$(build_entries)
marker="$scratch/.started"
touch "$marker"

status=0
TMPDIR="$scratch" TEST_TMPDIR="$scratch" HOME="$home" XDG_CACHE_HOME="$scratch/cache" \
  ctest --test-dir "$build" "$@" || status=$?

problems=()
while IFS= read -r line; do
  [[ -n $line ]] && problems+=("in the checkout: $line")
done < <(LC_ALL=C comm -13 <(LC_ALL=C sort <<<"$checkout_before") <(checkout_state | LC_ALL=C sort))
while IFS= read -r path; do
  [[ -n $path ]] && problems+=("in the build tree: ${build#"$top/"}/${path#./}")
done < <(LC_ALL=C sort -u <(LC_ALL=C comm -13 <(printf '%s\n' "$entries_before") <(build_entries)) \
                 <(build_files_written_since "$marker"))
while IFS= read -r path; do
  problems+=("in the home folder: ${path#"$home/"}")
done < <(find "$home" -mindepth 1 | LC_ALL=C sort)

if ((${#problems[@]})); then
  echo "ctest-in-scratch.sh: the tests wrote outside their scratch folders:" >&2
  printf '  %s\n' "${problems[@]}" >&2
  ((status)) || status=1
fi
exit $status

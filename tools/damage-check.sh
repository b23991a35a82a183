#!/usr/bin/env bash
# damage-check.sh [-t TITLE]... [-m MPG] DUMP DVD_FOLDER WORK_FOLDER
# Converts damaged copies of a DVD folder, and the intact one, with
# `DUMP convert` at the default options (MPEG-4 profile), the way a user
# would, and prints one table row per conversion with the verdict:
#   - through --ifo (each -t TITLE, default 1) and the last VOB part as a
#     loose file (--file); with -m, also MPG (the program stream the disc
#     was authored from) damaged the same way, as a loose .mpg;
#   - each output goes to a 255-byte name with spaces, quotes, a leading
#     dash and UTF-8, inside a folder named so too, where an earlier
#     output already stands, with --overwrite;
#   - the truth is what the output lacks against the intact output,
#     counted by OUTPUT_LACKS (output-lacks.py) with ffprobe.
# A row is right when: the intact source is complete with 0 missing; a
# copy whose output lacks 2 pictures or more is incomplete or failed,
# reports within max(0.5 s, 10 %) of the truth, and leaves the earlier
# output byte-identical; one that lacks none reads complete; whatever is
# not complete leaves the earlier output byte-identical.
# DAMAGED_COPIES and OUTPUT_LACKS name the two measuring tools (by default
# from ../shared/tools beside the repository). Exit 1 when a row is wrong.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
damaged_copies=${DAMAGED_COPIES:-$here/../shared/tools/damaged-copies.sh}
output_lacks=${OUTPUT_LACKS:-$here/../shared/tools/output-lacks.py}
titles=() mpg=
while getopts t:m: flag; do
  case $flag in
    t) titles+=("$OPTARG") ;;
    m) mpg=$(realpath "$OPTARG") ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 3 ] || { sed -n 2p "$0" >&2; exit 2; }
dump=$(realpath "$1") dvd=$(realpath "$2") work=$3
[ ${#titles[@]} -gt 0 ] || titles=(1)
mkdir -p "$work"
odd="$work/-odd 'dir' \"q\" ÿ✓"
rm -rf "$odd"
mkdir -p "$odd"
bash "$damaged_copies" "$dvd" "$odd/disc" >/dev/null
if [ -n "$mpg" ]; then  # the same damage on the program stream, laid out as a disc for the copier
  mkdir -p "$odd/ps/VIDEO_TS"
  cp "$mpg" "$odd/ps/VIDEO_TS/VTS_01_1.VOB"
  bash "$damaged_copies" "$odd/ps" "$odd/mpg" >/dev/null
  for copy in "$odd/mpg"/*/; do mv "$copy/VIDEO_TS/VTS_01_1.VOB" "$copy/-title 'x' ü.mpg"; done
fi
last_part=$(basename "$(find "$dvd/VIDEO_TS" -maxdepth 1 -iname 'VTS_01_[1-9].VOB' | sort | tail -n 1)")
stem="-out 'a' \"b\" é"
long_name=$stem$(printf 'x%.0s' $(seq $((255 - $(printf %s "$stem" | wc -c) - 4)))).mp4

# convert ROW SOURCE_ARGS...: runs one conversion into ROW's folder over an
# earlier output; prints "STATUS MISSING KEPT OUTPUT" (KEPT: the earlier
# output is byte-identical afterwards).
convert() {
  local row=$1; shift
  local folder="$odd/out/$row" out json status missing output kept=no
  mkdir -p "$folder"
  out="$folder/$long_name"
  printf 'an earlier output of %s\n' "$row" >"$out"
  cp "$out" "$folder/.earlier"
  json=$("$dump" convert "$@" --profile "MPEG-4 Video Format" --overwrite -- "$out" 2>/dev/null | tail -n 1) || true
  read -r status missing output < <(python3 -c 'import json,sys
try: j = json.loads(sys.argv[1])
except ValueError: print("no-summary 0 -"); sys.exit()
print(j["status"], "%.3f" % j["missing_seconds"], j["output"])' "$json")
  cmp -s "$out" "$folder/.earlier" && kept=yes
  echo "$status $missing $kept $output"
}

# lacks INTACT OUTPUT: the pictures and seconds OUTPUT lacks.
lacks() {
  { python3 "$output_lacks" "$1" "$2" 2>/dev/null || echo "lacks: - pictures = - s"; } | sed -n 's/^lacks: \(\S*\) pictures = \(\S*\) s$/\1 \2/p'
}

printf '%-10s %-15s %-10s %8s %8s %8s %6s  %s\n' source copy status missing lacks_pic lacks_s kept verdict
wrong=0
row() {  # row SOURCE COPY INTACT_OUTPUT ARGS...
  local source=$1 copy=$2 intact=$3 verdict=ok
  shift 3
  read -r status missing kept output < <(convert "$source.$copy" "$@")
  read -r pictures seconds < <(if [ "$copy" = intact ] || [ "$status" = failed ]; then echo "- -"
                               else lacks "$intact" "$output"; fi)
  if [ "$copy" = intact ]; then
    [ "$status" = complete ] && [ "$missing" = 0.000 ] || verdict="WRONG: intact not complete"
  elif [ "$status" = failed ]; then
    [ "$kept" = yes ] || verdict="WRONG: earlier output lost"
  elif [ "$pictures" = - ]; then
    verdict="WRONG: no output to measure"
  elif [ "$pictures" -ge 2 ]; then
    if [ "$status" != incomplete ]; then verdict="WRONG: $status though it lacks pictures"
    elif [ "$kept" != yes ]; then verdict="WRONG: earlier output lost"
    elif ! python3 -c 'import sys; r, t = map(float, sys.argv[1:]); sys.exit(abs(r - t) > max(0.5, 0.1 * t))' \
        "$missing" "$seconds"; then verdict="WRONG: missing off the truth"
    fi
  elif [ "$pictures" -le 0 ] && [ "$status" != complete ]; then
    verdict="WRONG: $status though it lacks no picture"
  elif [ "$status" != complete ] && [ "$kept" != yes ]; then
    verdict="WRONG: earlier output lost"
  fi
  [ "$verdict" = ok ] || wrong=1
  printf '%-10s %-15s %-10s %8s %8s %8s %6s  %s\n' "$source" "$copy" "$status" "$missing" "$pictures" "$seconds" \
    "$kept" "$verdict"
  if [ "$copy" = intact ] && [ "$status" = complete ]; then cp "$output" "$intact"; fi
}

copies=(intact)
for copy in "$odd/disc"/*/; do
  copy=$(basename "$copy")
  [ "$copy" = intact ] || copies+=("$copy")
done
for title in "${titles[@]}"; do
  for copy in "${copies[@]}"; do
    row "ifo-t$title" "$copy" "$odd/intact-ifo-$title.mp4" --ifo "$odd/disc/$copy/VIDEO_TS/VTS_01_0.IFO" --title "$title"
  done
done
for copy in "${copies[@]}"; do
  row vob "$copy" "$odd/intact-vob.mp4" --file "$odd/disc/$copy/VIDEO_TS/$last_part"
done
if [ -n "$mpg" ]; then
  for copy in "${copies[@]}"; do
    [ -d "$odd/mpg/$copy" ] || continue
    row mpg "$copy" "$odd/intact-mpg.mp4" --file "$odd/mpg/$copy/-title 'x' ü.mpg"
  done
fi
exit $wrong

#!/usr/bin/env bash
# Text recognition of the same 1920x1080 screenshot-like image, one cold run
# each: ours (recognition_cold_run: read the PNG, recognise in English, print
# the plain form) beside the tesseract program writing its text to standard
# output. Runs alternate, five pairs; the best and median time of each side
# and the ratio of the medians are printed (the goal is ours within 1.2x).
# Then a minute of speech made by espeak-ng is transcribed three times
# (speech_cold_run) and its real-time factor printed.
#
# Usage: bench/compare-recognition.sh [build folder]   (default: build/default)
set -euo pipefail

build=${1:-build/default}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
image=$work/screenshot.png
QT_QPA_PLATFORM=offscreen "$build/bench/recognition_cold_run" --make-screenshot "$image"

# Milliseconds of one run of the given command, output discarded.
millis() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

ours=()
theirs=()
for pair in 1 2 3 4 5; do
  if ((pair % 2)); then
    ours+=("$(millis env QT_QPA_PLATFORM=offscreen "$build/bench/recognition_cold_run" "$image")")
    theirs+=("$(millis tesseract "$image" stdout -l eng)")
  else
    theirs+=("$(millis tesseract "$image" stdout -l eng)")
    ours+=("$(millis env QT_QPA_PLATFORM=offscreen "$build/bench/recognition_cold_run" "$image")")
  fi
done
python3 - "${ours[*]}" "${theirs[*]}" <<'PY'
import statistics, sys
ours = [int(x) for x in sys.argv[1].split()]
theirs = [int(x) for x in sys.argv[2].split()]
print("%-44s %9s %9s %9s %9s" % ("Recognition of a 1920x1080 screenshot", "ours min", "ours med", "tess min", "tess med"))
print("%-44s %9d %9d %9d %9d   ratio %.2f" % ("(ms, 5 alternating pairs)", min(ours), statistics.median(ours),
      min(theirs), statistics.median(theirs), statistics.median(ours) / max(statistics.median(theirs), 1)))
PY

words="The weather this morning was clear and cold, and the market opened early. Farmers brought apples,
pears and fresh bread to the square, and the children ran between the stalls while their parents talked
about the harvest. Later in the day the wind turned and clouds came in from the sea."
text=""
while [ ${#text} -lt 1100 ]; do text="$text $words"; done
espeak-ng -v en-us -s 150 -w "$work/speech.wav" "$text"
for _ in 1 2 3; do
  "$build/bench/speech_cold_run" "$work/speech.wav" 2>&1 >/dev/null | tail -1
done

#!/usr/bin/env bash
# Markdown to HTML of the same 10 MB Markdown file, one cold run each: ours
# (loom_html_run, as the application renders: with raw HTML kept) beside the
# cmark program with --unsafe. Runs alternate, seven pairs; the best time of
# each side and their ratio are printed (the goal is ours within 1.2x).
# Then the in-memory figures of loom_bench (Markdown to HTML of 10 MB and to
# styled text of 1 MB, MB/s of Markdown).
#
# Usage: bench/compare-cmark.sh [build folder]   (default: build/default)
set -euo pipefail

build=${1:-build/default}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input=$work/notes.md
"$build/bench/loom_bench" --write-input="$input"

# Milliseconds of one run of the given command, output discarded.
millis() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

if ! cmp -s <("$build/bench/loom_html_run" "$input") <(cmark --unsafe "$input"); then
  echo "the two renderers disagree on $input" >&2
  exit 1
fi

ours=999999
theirs=999999
for _ in 1 2 3 4 5 6 7; do
  t=$(millis "$build/bench/loom_html_run" "$input"); ((t < ours)) && ours=$t
  t=$(millis cmark --unsafe "$input"); ((t < theirs)) && theirs=$t
done
bytes=$(stat -c %s "$input")
printf '%-36s %10s %10s\n' "Markdown to HTML, $((bytes / 1000000)) MB, cold run" "ours ms" "cmark ms"
printf '%-36s %10s %10s   ratio %s\n' "" "$ours" "$theirs" "$(python3 -c "print('%.2f' % ($ours / max($theirs, 1)))")"

"$build/bench/loom_bench" --benchmark_format=console

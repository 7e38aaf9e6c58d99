#!/usr/bin/env bash
# Markdown to HTML of the same 10 MB Markdown file, one cold run each: ours
# (loom_html_run, as the application renders: with raw HTML kept) beside the
# cmark program with --unsafe. Runs alternate (ours first in odd pairs,
# cmark first in even ones), nine pairs; printed are each side's median wall
# time and median peak resident memory (the kernel's maximum RSS of the
# process, as /usr/bin/time -v reports it), the speed ratio (cmark's time
# over ours: 1.00 or more is as fast) and the memory ratio (our peak over
# cmark's), and each side's median processor time (user and system), which
# other work on the machine disturbs less than the wall time. Then the
# in-memory figures of loom_bench (Markdown to HTML of 10 MB and to styled
# text of 1 MB, MB/s of Markdown).
#
# Usage: bench/compare-cmark.sh [build folder]   (default: build/default)
set -euo pipefail

build=${1:-build/default}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input=$work/notes.md
"$build/bench/loom_bench" --write-input="$input"

if ! cmp -s <("$build/bench/loom_html_run" "$input") <(cmark --unsafe "$input"); then
  echo "the two renderers disagree on $input" >&2
  exit 1
fi

python3 - "$build/bench/loom_html_run" "$input" <<'PY'
import os, statistics, subprocess, sys, time
ours_program, source = sys.argv[1], sys.argv[2]
sides = {"ours": [ours_program, source], "cmark": ["cmark", "--unsafe", source]}
runs = {name: [] for name in sides}

def run(argv):
    """(seconds, peak MB, processor seconds) of one run, its output discarded."""
    with open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        process = subprocess.Popen(argv, stdout=sink)
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("%s failed" % argv[0])
    return seconds, usage.ru_maxrss * 1024 / 1e6, usage.ru_utime + usage.ru_stime

for pair in range(9):
    for name in (["ours", "cmark"] if pair % 2 == 0 else ["cmark", "ours"]):
        runs[name].append(run(sides[name]))
median = {name: [statistics.median(run[k] for run in r) for k in range(3)] for name, r in runs.items()}
print("%-36s %9s %9s %9s %9s" % ("Markdown to HTML, %d MB, cold run" % (os.path.getsize(source) // 1000000),
                                 "ours ms", "ours MB", "cmark ms", "cmark MB"))
print("%-36s %9.0f %9.1f %9.0f %9.1f" % ("", median["ours"][0] * 1000, median["ours"][1],
                                         median["cmark"][0] * 1000, median["cmark"][1]))
print("speed ratio (cmark time / ours) %.2f, memory ratio (our peak / cmark's) %.2f" % (
    median["cmark"][0] / median["ours"][0], median["ours"][1] / median["cmark"][1]))
print("processor ms: ours %.0f, cmark %.0f, ratio %.2f" % (median["ours"][2] * 1000, median["cmark"][2] * 1000,
                                                          median["cmark"][2] / median["ours"][2]))
PY

"$build/bench/loom_bench" --benchmark_format=console

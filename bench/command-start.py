#!/usr/bin/env python3
"""Times the start of a cold one-command process to its first byte of work.

The cold-run program (command_cold_run) runs one command on a one-line note,
in a fresh process each time, as compare-tools.py runs it:

  first byte  from starting the process until it opens its note, which is
              the first thing its work does: the dynamic loader mapping and
              relocating the libraries, their static initialisers and the
              program's own start all come before it. Seen through inotify,
              so the process is timed as it runs, untraced.
  whole run   from starting the process until it has ended.
  RSS         the process's resident memory when it opens its note (VmRSS),
              what it holds before any work.

Each figure is the median of --runs runs, after one run that fills the
settings folder of the run (a fresh one, never the user's). The load average
is printed before and after, as the figures move with it.

Usage: bench/command-start.py [--build DIR] [--program PATH] [--runs N] [--title TITLE]
"""

import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time

IN_OPEN = 0x20


def load_average():
    with open("/proc/loadavg") as averages:
        return " ".join(averages.read().split()[:3])


def resident_megabytes(pid):
    """The VmRSS of `pid` in MB, or None once it has ended."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024 / 1e6
    except OSError:
        pass
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--program")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--title", default="Convert to Uppercase")
    args = parser.parse_args()
    if args.runs < 5:
        parser.error("medians need at least five runs")
    program = args.program or os.path.join(args.build, "bench", "command_cold_run")
    if not os.access(program, os.X_OK):
        sys.exit(f"command-start: {program} is not built")
    libc = ctypes.CDLL("libc.so.6", use_errno=True)

    with tempfile.TemporaryDirectory() as work:
        note = os.path.join(work, "note.txt")
        with open(note, "w", encoding="utf-8") as text:
            text.write("the quick brown fox jumps over the lazy dog\n")
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"),
                   LANG="C.UTF-8", LC_ALL="C.UTF-8")
        print("load average before: " + load_average())
        firsts, wholes, residents = [], [], []
        for run in range(args.runs + 1):
            watch = libc.inotify_init1(os.O_CLOEXEC)
            if watch < 0 or libc.inotify_add_watch(watch, note.encode(), IN_OPEN) < 0:
                sys.exit("command-start: inotify: " + os.strerror(ctypes.get_errno()))
            start = time.perf_counter()
            process = subprocess.Popen([program, args.title, note, os.path.join(work, "out.txt")], env=env)
            os.read(watch, 4096)
            opened = time.perf_counter()
            resident = resident_megabytes(process.pid)
            status = process.wait()
            ended = time.perf_counter()
            os.close(watch)
            if status != 0:
                sys.exit(f"command-start: {program} ended with status {status}")
            if run == 0:
                continue
            firsts.append((opened - start) * 1000)
            wholes.append((ended - start) * 1000)
            if resident is not None:
                residents.append(resident)
        print("load average after:  " + load_average())
        print("first byte %.2f ms (fastest %.2f), whole run %.2f ms, RSS at the first byte %.1f MB; "
              "medians of %d runs" % (statistics.median(firsts), min(firsts), statistics.median(wholes),
                                      statistics.median(residents), args.runs))


if __name__ == "__main__":
    main()

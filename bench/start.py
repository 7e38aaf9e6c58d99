#!/usr/bin/python3
"""Start of ours beside FeatherPad on an empty note, on a private X server.

Each program is started in fresh folders and measured from the X server's
side, ours and the peer in turn, and the medians of the pairs are printed:

  shown      spawn to the first painted frame of its window
  objects    shared objects mapped into the process, 3 s after that frame
  RSS        resident memory of the process, 3 s after that frame

Frames are watched as bench/peers.py watches them (DAMAGE events of the
program's windows). Needs Xvfb, Debian's python3 with python3-xlib and
featherpad. Usage: bench/start.py [--pairs N] [--program PATH]... [--kwrite]
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

from peers import HERE, Run, Server, programs

# Seconds a window is left after its first frame before it is measured idle.
REST = 3.0


def mapped_objects(pid):
    """The shared objects in the address space of process `pid`."""
    objects = set()
    try:
        with open("/proc/%d/maps" % pid) as maps:
            for line in maps:
                path = line.split(None, 5)[-1].strip() if len(line.split(None, 5)) == 6 else ""
                if ".so" in os.path.basename(path):
                    objects.add(path)
    except OSError:
        return None
    return len(objects)


def measure(server, start, note):
    home = tempfile.mkdtemp(prefix="start-")
    copy = os.path.join(home, "note.txt")
    shutil.copyfile(note, copy)
    run = Run(server, start(home, copy), home)
    try:
        until = run.started + 60
        while not run.frames and time.monotonic() < until:
            run.pump(0.005)
        if not run.frames:
            return {}
        shown = (run.frames[0] - run.started) * 1000
        # What an idle window holds: a peer's caret keeps repainting, so the
        # window is given time rather than waited on to rest.
        run.pump(REST)
        return {"shown": shown, "objects": mapped_objects(run.process.pid), "rss": run.rss()}
    finally:
        run.end()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pairs", type=int, default=6)
    parser.add_argument("--program", action="append",
                        help="our program (again for another build of it, e.g. one from before a change)")
    parser.add_argument("--kwrite", action="store_true", help="measure KWrite as well")
    arguments = parser.parse_args()
    ours = arguments.program or [os.path.join(HERE, "..", "build", "default", "Application", "scrivloom")]
    found = {}
    for program in ours:
        if not os.access(program, os.X_OK):
            raise SystemExit("no program at %s (build it first)" % program)
        name = "Scrivloom" if len(ours) == 1 else "Scrivloom " + os.path.basename(program)
        found[name] = programs(os.path.abspath(program))["Scrivloom"]
    for name, start in programs(ours[0]).items():
        if name == "FeatherPad" or (name == "KWrite" and arguments.kwrite):
            found[name] = start
    if "FeatherPad" not in found:
        raise SystemExit("featherpad is not installed")
    work = tempfile.mkdtemp(prefix="start-notes-")
    empty = os.path.join(work, "empty.txt")
    open(empty, "w").close()
    server = Server()
    figures = {name: {} for name in found}
    try:
        for pair in range(arguments.pairs):
            for name, start in found.items():
                for key, value in measure(server, start, empty).items():
                    if value is not None:
                        figures[name].setdefault(key, []).append(value)
            print("pair %d of %d done" % (pair + 1, arguments.pairs), file=sys.stderr)
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    names = list(found)
    print("| empty note, medians of %d pairs | %s |" % (arguments.pairs, " | ".join(names)))
    print("|---|%s|" % "|".join("---" for _ in names))
    for row, unit in (("shown", "ms"), ("objects", ""), ("rss", "MB")):
        cells = []
        for name in names:
            values = figures[name].get(row)
            cells.append(("%.1f %s" % (statistics.median(values), unit)).strip() if values else "-")
        print("| %s | %s |" % (row, " | ".join(cells)))


if __name__ == "__main__":
    main()

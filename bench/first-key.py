#!/usr/bin/python3
"""The first key typed into a long note straight after it shows, ours beside KWrite.

Each program is started on a note of each size in fresh folders, on a
private X server, as bench/peers.py starts it, and as soon as its window
shows lines of text (the first frame that does), Control+Home or
Control+End is pressed and, 50 ms later, a key: the figures are from the
key's press to the first change of the window after it (a change larger than
a caret's blink, as peers.py counts it), and from the first frame with text
to that change. The programs take turns on each note and place (ours, each
build given, then the peer), and the medians of the rounds are printed with
the longest:

  shown      spawn to the first frame that shows lines of text
  key        the key's press to the window's change after it
  from shown that first frame to the window's change after the key

A long note may still be coming in when its first lines show: a key that
waits for the rest of it shows here. Needs Xvfb, Debian's python3 with
python3-xlib, and kwrite (apt-get install kwrite); without it ours alone.

Usage: bench/first-key.py [--rounds N] [--program PATH]... [--sizes MB,...]
(PEERS_DISPLAY=:N picks the X display, else the first free one from :91)
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

from Xlib import XK, X
from Xlib.ext import xtest

from peers import Run, Server, make_note, our_builds, programs

# The most seconds a window may take to show text, and a key to be answered.
SHOW_LIMIT = 120
KEY_LIMIT = 60


def first_key(server, start, note, place):
    """Starts a program on `note`, and once it shows text presses Control and
    `place` ("Home" or "End") and then a key: the figures, in milliseconds."""
    home = tempfile.mkdtemp(prefix="first-key-")
    copy = os.path.join(home, "note.txt")
    shutil.copyfile(note, copy)
    run = Run(server, start(home, copy), home)
    try:
        until = run.started + SHOW_LIMIT
        while run.visible is None and time.monotonic() < until:
            run.pump(0.002)
        if run.visible is None:
            return {}
        shown = run.visible
        run.focus()
        run.press("Control_L", place)
        run.pump(0.05)
        seen = len(run.frames)
        keycode = run.d.keysym_to_keycode(XK.string_to_keysym("x"))
        pressed = time.monotonic()
        xtest.fake_input(run.d, X.KeyPress, keycode)
        xtest.fake_input(run.d, X.KeyRelease, keycode)
        run.d.flush()
        while time.monotonic() - pressed < KEY_LIMIT and not [f for f in run.frames[seen:] if f >= pressed]:
            run.pump(0.001)
        answered = [f for f in run.frames[seen:] if f >= pressed]
        if not answered:
            return {"shown": (shown - run.started) * 1000}
        return {"shown": (shown - run.started) * 1000, "key": (answered[0] - pressed) * 1000,
                "from shown": (answered[0] - shown) * 1000}
    finally:
        run.end()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--sizes", default="1,50,95", help="the notes, in MB")
    parser.add_argument("--program", action="append",
                        help="a build of ours; given again, each is measured in turn (default: this tree's)")
    arguments = parser.parse_args()
    ours = our_builds(arguments.program)
    found = {name: start for name, (start, _) in programs(ours).items() if name != "FeatherPad"}
    if "KWrite" not in found:
        print("kwrite is not installed: ours alone", file=sys.stderr)
    work = tempfile.mkdtemp(prefix="first-key-notes-")
    sizes = [int(s) for s in arguments.sizes.split(",") if s]
    notes = {}
    for size in sizes:
        notes[size] = os.path.join(work, "%dMB.txt" % size)
        make_note(notes[size], size * 1000 * 1000)
    server = Server()
    figures = {}
    try:
        for number in range(arguments.rounds):
            for size in sizes:
                for place in ("Home", "End"):
                    for name, start in found.items():
                        for key, value in first_key(server, start, notes[size], place).items():
                            figures.setdefault((size, place, key, name), []).append(value)
            print("round %d of %d done" % (number + 1, arguments.rounds), file=sys.stderr)
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    names = list(found)
    with open("/proc/loadavg") as load:
        print("load average at the end: %s" % " ".join(load.read().split()[:3]))
    print("| median (longest) of %d rounds | %s |" % (arguments.rounds, " | ".join(names)))
    print("|---|%s|" % "|".join("---" for _ in names))
    for size in sizes:
        for place in ("Home", "End"):
            for key in ("shown", "key", "from shown"):
                cells = []
                for name in names:
                    values = figures.get((size, place, key, name))
                    cells.append("%.0f (%.0f) ms" % (statistics.median(values), max(values)) if values else "-")
                row = "%d MB, Control+%s, %s" % (size, place, key)
                print("| %s | %s |" % (row, " | ".join(cells)))


if __name__ == "__main__":
    main()

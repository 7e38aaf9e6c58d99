#!/usr/bin/python3
"""Ours beside two peer editors on a private X server, the way a person meets them.

Each program is started in fresh folders on the same note files and measured
from the X server's side, paired and repeated (ours, then each peer, in turn),
and the medians of the pairs are printed:

  start      spawn to the first painted frame of its window, on an empty note
  open       spawn to the first painted frame, and to the last frame before it
             rests (text visible / settled), on a 10 MB note of prose
  typing     key press (XTEST) to the first changed pixels of the window, 40 keys
             at the start and then 40 at the end of the 10 MB note: median,
             99th percentile and longest at each
  RSS        resident memory of the process once it rests: empty and 10 MB
  first keys ten keys at the end of the 10 MB and the 50 MB note as soon as
             the window rests (a long note may still be coming in then): the
             longest press to change of the window
  save       then a key typed and the note saved (Control+S; ours saves by
             itself five seconds after the first change, so its save of those
             first keys is let pass and the next is measured), a key typed
             every 30 ms meanwhile: the longest press to change of the
             window, which is how long the save held it (or the slowest key)

A frame is a DAMAGE event of the program's top-level window; for "shown" and
"settled" only one that covers more than a caret or a status field counts,
and, while the window opens, only one after which more than a caret's rows of
a strip of the window's pixels differ from the frame before (some programs redraw their
whole window for each blink of the caret), so a blinking caret does not keep
a window from resting. Needs Xvfb,
Debian's python3 with python3-xlib, and the peers (featherpad, kwrite); a peer not
installed is left out. Usage: bench/peers.py [--pairs N] [--program PATH] [--saves]
(--saves: only the save rows)
"""

import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import XK, X, display
from Xlib.ext import damage, xtest

HERE = os.path.dirname(os.path.abspath(__file__))
# The smallest change, in pixels, that counts as a frame of content.
FRAME_AREA = 20000
# The fewest rows of the window's pixels that a frame of content changes: more
# than a caret or a line of status text spans.
CONTENT_ROWS = 40
# The strip of the window compared, in pixels from its left edge.
STRIP_LEFT = 120
STRIP_WIDTH = 64
WORDS = ["the", "meeting", "moved", "café", "notes", "日本語", "draft", "naïve", "and", "follow-up",
         "list", "review"]


def make_note(path, size):
    """Lines of twelve words of prose (accents and Japanese among them), `size` UTF-8 bytes."""
    rng = random.Random(7)
    lines = []
    written = 0
    while written < size:
        line = " ".join(rng.choice(WORDS) for _ in range(12)) + "\n"
        lines.append(line)
        written += len(line.encode())
    with open(path, "w", encoding="utf-8") as out:
        out.write("".join(lines))


def free_display():
    for number in range(91, 140):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            return ":%d" % number
    raise SystemExit("no free X display")


class Server:
    """A private Xvfb for the whole run."""

    def __init__(self):
        self.name = free_display()
        self.process = subprocess.Popen(["Xvfb", self.name, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            try:
                self.display = display.Display(self.name)
                break
            except Exception:
                time.sleep(0.05)
        else:
            raise SystemExit("Xvfb did not start")
        if not self.display.has_extension("DAMAGE"):
            raise SystemExit("the X server has no DAMAGE extension")
        self.display.damage_query_version()
        self.root = self.display.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)

    def close(self):
        self.display.close()
        self.process.terminate()
        self.process.wait()


class Run:
    """One program started on one file in fresh folders, watched through DAMAGE."""

    def __init__(self, server, command, home):
        self.server = server
        self.d = server.display
        environment = dict(os.environ)
        environment.update({
            "DISPLAY": server.name, "HOME": home, "XDG_CONFIG_HOME": home + "/config",
            "XDG_DATA_HOME": home + "/data", "XDG_CACHE_HOME": home + "/cache",
            "XDG_RUNTIME_DIR": home + "/runtime", "QT_QPA_PLATFORM": "xcb",
            "QTWEBENGINE_DISABLE_SANDBOX": "1", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
        })
        os.makedirs(home + "/runtime", mode=0o700, exist_ok=True)
        self.d.sync()
        while self.d.pending_events():
            self.d.next_event()
        self.started = time.monotonic()
        self.process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        self.window = None
        self.damages = []
        self.frames = []
        self.watched = set()
        # While the window opens, each large frame is compared with the one
        # before; not while keys are timed, where reading the window back
        # would hold up the events.
        self.compare = True
        self.rows = None

    def _handle(self, event, now):
        if event.type == X.MapNotify and event.window.id not in self.watched:
            window = event.window
            try:
                geometry = window.get_geometry()
            except Exception:
                return
            # Every window of the program is watched, its children too (a
            # view may draw into a window of its own); the main window is the
            # first large top-level window mapped.
            self._watch(window)
            if self.window is None and event.event.id == self.server.root.id and \
                    geometry.width >= 300 and geometry.height >= 200:
                self.window = window
        elif event.type == self.d.extension_event.DamageNotify:
            self.damages.append(now)
            if event.area.width * event.area.height >= FRAME_AREA and self._content_changed():
                self.frames.append(now)
            # Emptied again, so that the next drawing reports anew.
            self.d.damage_subtract(event.damage, X.NONE, X.NONE)

    def _content_changed(self):
        """Whether more than CONTENT_ROWS rows of the main window differ from
        the last frame compared (always, when not comparing)."""
        if not self.compare or self.window is None:
            return True
        try:
            geometry = self.window.get_geometry()
            # A strip across the text, right of where a caret blinks at the
            # start of a line: reading the whole window back takes longer
            # than the frames are apart.
            left = max(0, min(STRIP_LEFT, geometry.width - STRIP_WIDTH))
            width = min(STRIP_WIDTH, geometry.width)
            image = self.window.get_image(left, 0, width, geometry.height, X.ZPixmap, 0xffffffff).data
        except Exception:
            return True
        stride = len(image) // max(1, geometry.height)
        rows = [image[row * stride:(row + 1) * stride] for row in range(geometry.height)]
        before, self.rows = self.rows, rows
        if before is None or len(before) != len(rows):
            return True
        return sum(1 for old, new in zip(before, rows) if old != new) > CONTENT_ROWS

    def _watch(self, window):
        if window.id in self.watched:
            return
        self.watched.add(window.id)
        try:
            window.damage_create(damage.DamageReportNonEmpty)
            window.change_attributes(event_mask=X.SubstructureNotifyMask)
            for child in window.query_tree().children:
                self._watch(child)
        except Exception:
            pass

    def pump(self, seconds):
        """Takes the server's events for `seconds`."""
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            while self.d.pending_events():
                self._handle(self.d.next_event(), time.monotonic())
            time.sleep(0.0005)
            self.d.flush()

    def settle(self, quiet, limit):
        """Waits until the window has not changed for `quiet` seconds; answers the
        milliseconds to its first frame and to its last one, or None."""
        until = self.started + limit
        while time.monotonic() < until:
            self.pump(0.02)
            last = self.frames[-1] if self.frames else None
            if last is not None and time.monotonic() - last >= quiet:
                return (self.frames[0] - self.started) * 1000, (last - self.started) * 1000
        return None

    def rss(self):
        """Resident megabytes of the program's processes (a launcher's children too)."""
        total = 0
        for pid in self._pids():
            try:
                with open("/proc/%d/status" % pid) as status:
                    for line in status:
                        if line.startswith("VmRSS:"):
                            total += int(line.split()[1])
            except OSError:
                pass
        return total / 1024

    def _pids(self):
        pids = {self.process.pid}
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.getpgid(int(entry)) == self.process.pid:
                        pids.add(int(entry))
                except OSError:
                    pass
        return pids

    def keys(self, count, keysym_name, gap):
        """Types `count` keys into the window: milliseconds from each press to the
        first change of the window after it (None when none came within a second)."""
        self.compare = False
        self.d.set_input_focus(self.window, X.RevertToParent, X.CurrentTime)
        keycode = self.d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        self.pump(0.3)
        times = []
        for _ in range(count):
            self.pump(gap)
            seen = len(self.damages)
            pressed = time.monotonic()
            xtest.fake_input(self.d, X.KeyPress, keycode)
            xtest.fake_input(self.d, X.KeyRelease, keycode)
            self.d.flush()
            while time.monotonic() - pressed < 1.0 and len(self.damages) == seen:
                self.pump(0.0005)
            times.append((self.damages[seen] - pressed) * 1000 if len(self.damages) > seen else None)
        return times

    def control(self, keysym_name, rest=0.5):
        """Presses Control and a key (Control+End: the end of the text), then
        takes the server's events for `rest` seconds."""
        control = self.d.keysym_to_keycode(XK.string_to_keysym("Control_L"))
        key = self.d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        for kind, code in ((X.KeyPress, control), (X.KeyPress, key), (X.KeyRelease, key), (X.KeyRelease, control)):
            xtest.fake_input(self.d, kind, code)
        self.d.flush()
        self.pump(rest)

    def save_stall(self, saved, saves_itself):
        """Types a key and saves the file `saved`, then a key every 30 ms: the
        longest time from a press to the window's change after it, in
        milliseconds, over the seconds the save takes. A program that
        `saves_itself` (five seconds after the first change it takes) is typed
        into until the file has changed, for at most 30 s."""
        if saves_itself:
            before = os.stat(saved).st_mtime_ns
            until = time.monotonic() + 30
            keys = []
            while time.monotonic() < until and os.stat(saved).st_mtime_ns == before:
                keys += self.keys(10, "x", 0.03)
            keys += self.keys(30, "x", 0.03)
        else:
            self.keys(1, "x", 0.05)
            self.control("s", rest=0)
            keys = self.keys(60, "x", 0.03)
        keys = [k for k in keys if k is not None]
        return max(keys) if keys else None

    def end(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except OSError:
            pass
        self.process.wait()
        self.pump(0.2)


def programs(ours):
    """Each program: how to start it on a file in a fresh `home`."""

    def scrivloom(home, note):
        folder = os.path.join(home, "data", "org.scrivloom.Scrivloom")
        os.makedirs(folder, exist_ok=True)
        shutil.copyfile(note, os.path.join(folder, "text.txt"))
        return [ours]

    found = {"Scrivloom": scrivloom}
    if shutil.which("featherpad"):
        found["FeatherPad"] = lambda home, note: ["featherpad", "--standalone", note]
    if shutil.which("kwrite"):
        found["KWrite"] = lambda home, note: ["kwrite", note]
    return found


def saved_file(name, home, copy):
    """The file a program saves the note to."""
    return os.path.join(home, "data", "org.scrivloom.Scrivloom", "text.txt") if name == "Scrivloom" else copy


def measure(server, name, start, note, typing, saving=False):
    home = tempfile.mkdtemp(prefix="peers-")
    copy = os.path.join(home, "note.txt")
    shutil.copyfile(note, copy)
    run = Run(server, start(home, copy), home)
    try:
        settled = run.settle(quiet=1.0, limit=60)
        result = {"shown": settled[0] if settled else None, "settled": settled[1] if settled else None}
        result["rss"] = run.rss()
        for place, key in (("start", "Home"), ("end", "End")) if typing and settled else ():
            run.control(key)
            keys = [k for k in run.keys(40, "x", 0.05) if k is not None]
            if keys:
                keys.sort()
                result[place + " key median"] = statistics.median(keys)
                result[place + " key p99"] = keys[min(len(keys) - 1, int(0.99 * (len(keys) - 1) + 0.5))]
                result[place + " key max"] = keys[-1]
        if saving and settled:
            saved = saved_file(name, home, copy)
            run.control("End")
            # Keys at the end as soon as the window rests, when a long note
            # may still be coming in: they must wait for the rest of it.
            first = [k for k in run.keys(10, "x", 0.03) if k is not None]
            if first:
                result["first keys max"] = max(first)
            if name == "Scrivloom":
                # Those keys start a save of their own; the one measured is
                # the next, of the note as it is once whole.
                wrote = os.stat(saved).st_mtime_ns
                until = time.monotonic() + 30
                while time.monotonic() < until and os.stat(saved).st_mtime_ns == wrote:
                    run.pump(0.1)
                run.pump(0.5)
            before = os.stat(saved).st_mtime_ns
            stall = run.save_stall(saved, name == "Scrivloom")
            # A stall counts only when the save it waited for happened.
            if os.stat(saved).st_mtime_ns != before:
                result["save stall"] = stall
            else:
                print("%s did not save the note" % name, file=sys.stderr)
        return result
    finally:
        run.end()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--saves", action="store_true")
    parser.add_argument("--program", default=os.path.join(HERE, "..", "build", "default", "Application",
                                                          "scrivloom"))
    arguments = parser.parse_args()
    if not os.access(arguments.program, os.X_OK):
        raise SystemExit("no program at %s (build it first)" % arguments.program)
    work = tempfile.mkdtemp(prefix="peers-notes-")
    empty = os.path.join(work, "empty.txt")
    open(empty, "w").close()
    large = os.path.join(work, "10MB.txt")
    make_note(large, 10 * 1000 * 1000)
    largest = os.path.join(work, "50MB.txt")
    if arguments.saves:
        make_note(largest, 50 * 1000 * 1000)
    cases = [("empty", empty, False, False), ("10 MB", large, True, False)]
    if arguments.saves:
        cases = [("10 MB", large, False, True), ("50 MB", largest, False, True)]
    server = Server()
    found = programs(os.path.abspath(arguments.program))
    figures = {name: {} for name in found}
    try:
        for pair in range(arguments.pairs):
            for name, start in found.items():
                for case, note, typing, saving in cases:
                    result = measure(server, name, start, note, typing, saving)
                    for key, value in result.items():
                        if value is not None:
                            figures[name].setdefault(case + " " + key, []).append(value)
            print("pair %d of %d done" % (pair + 1, arguments.pairs), file=sys.stderr)
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    rows = ["empty shown", "empty settled", "empty rss", "10 MB shown", "10 MB settled", "10 MB rss",
            "10 MB start key median", "10 MB start key p99", "10 MB start key max",
            "10 MB end key median", "10 MB end key p99", "10 MB end key max"]
    if arguments.saves:
        rows = ["10 MB first keys max", "50 MB first keys max", "10 MB save stall", "50 MB save stall"]
    names = list(found)
    print("| medians of %d pairs | %s |" % (arguments.pairs, " | ".join(names)))
    print("|---|%s|" % "|".join("---" for _ in names))
    for row in rows:
        unit = "MB" if row.endswith("rss") else "ms"
        cells = []
        for name in names:
            values = figures[name].get(row)
            cells.append("%.1f %s" % (statistics.median(values), unit) if values else "-")
        print("| %s | %s |" % (row, " | ".join(cells)))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Ours beside two peer editors on a private X server, the way a person meets them.

Each program is started in fresh folders on the same note files, its main
window held at one size (960×640, for all three), and measured from the X
server's side, in turns (ours, then each peer), and the medians are printed:

  shown      spawn to the first change of its window, on an empty note
  visible    spawn to the first frame that shows lines of text (a third of
             the rows of the middle of the window hold more than one colour)
  settled    spawn to the last change of the window before it rests: no
             change for REST seconds while the program takes less than IDLE
             of a processor (a long note may go on coming in, and its figures
             be counted, long after its first screen)
  RSS        resident memory of the process once it rests
  keys       key press (XTEST) to the first changed pixels of the window, 40
             keys at the start and then 40 at the end of the note, once it
             rests: the first key, median, 99th percentile and longest, and
             the median area the window repaints for a key
  Sort       with the view at the end of the note, the whole note sorted by
             each program's own command (ours: Sort Ascending from the
             palette; FeatherPad: Edit > Sort Lines over the whole text;
             KWrite: "sort" on its command line): the longest stall of the
             window from the trigger until it rests again, and the time to
             that rest
  first keys ten keys at the end of a note as soon as the window rests
  save       (--saves) then a key typed and the note saved (Control+S; ours
             saves by itself five seconds after the first change, so its save
             of those first keys is let pass and the next is measured), a key
             typed every 30 ms meanwhile: the longest press to change of the
             window, which is how long the save held it (or the slowest key)

A change is a DAMAGE report of one of the program's windows whose pixels,
read back, differ from the window's pixels before it over more than a caret's
box (CARET_WIDTH × CARET_HEIGHT): a blinking caret changes no more, while a
progress label, a status field or a line of text does. Times are the X
server's own (the DAMAGE events' timestamps). A stall is measured by a probe:
a small window (PROBE px) mapped over the text and taken away again every
PROBE_EVERY seconds; the program must paint what it uncovered, which only
its main thread does, so the time from the probe's going to the program's
painting is how long the main thread kept the window from answering. Needs
Xvfb, Debian's python3 with python3-xlib, and the peers (featherpad, kwrite);
a peer not installed is left out.

Usage: bench/peers.py [--pairs N] [--program PATH]... [--sizes MB,...] [--only NAME,...] [--saves]
(--saves: only the first-keys and save rows; PEERS_DISPLAY=:N picks the X
display, else the first free one from :91)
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

from Xlib import XK, X, Xatom, display
from Xlib.ext import damage, xtest

HERE = os.path.dirname(os.path.abspath(__file__))
# The one size of every program's main window.
WIDTH, HEIGHT = 960, 640
# The largest box a caret's blink changes, in pixels.
CARET_WIDTH, CARET_HEIGHT = 4, 40
# How long a window must stay unchanged to be at rest, in seconds, and the
# most of one processor its program may take meanwhile.
REST = 2.0
IDLE = 0.1
# The stall probe: its side in pixels, where it goes in the main window, and
# how often it is shown.
PROBE = 16
PROBE_X, PROBE_Y = WIDTH - 120, HEIGHT // 2
PROBE_EVERY = 0.03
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
    if os.environ.get("PEERS_DISPLAY"):
        return os.environ["PEERS_DISPLAY"]
    for number in range(91, 140):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            return ":%d" % number
    raise SystemExit("no free X display")


class Server:
    """A private Xvfb for the whole run. It acts as the window manager too:
    each top-level window that asks to be mapped is, and the first large one
    of a program (its main window) is held at WIDTH × HEIGHT."""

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
        # A window destroyed while it is watched (a completion list, a
        # menu) answers its last requests with errors that mean nothing here.
        self.display.set_error_handler(lambda *error: None)
        self.root = self.display.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask | X.SubstructureRedirectMask |
                                    X.PropertyChangeMask)
        self.offset = self._clock_offset()

    def _clock_offset(self):
        """Seconds to take from a server timestamp to have time.monotonic()."""
        atom = self.display.intern_atom("SCRIVLOOM_BENCH_CLOCK")
        before = time.monotonic()
        self.root.change_property(atom, Xatom.STRING, 8, b"now")
        self.display.sync()
        while True:
            event = self.display.next_event()
            if event.type == X.PropertyNotify:
                break
        after = time.monotonic()
        return event.time / 1000 - (before + after) / 2

    def seconds(self, timestamp):
        return timestamp / 1000 - self.offset

    def close(self):
        self.display.close()
        self.process.terminate()
        self.process.wait()


def differing_extent(old, new):
    """The first and last byte offsets at which two byte strings of one length differ."""
    low, high = 0, len(old)
    while high - low > 64:
        middle = (low + high) // 2
        if old[low:middle] != new[low:middle]:
            high = middle
        else:
            low = middle
    first = low + next(i for i in range(high - low) if old[low + i] != new[low + i])
    low, high = first, len(old)
    while high - low > 64:
        middle = (low + high) // 2
        if old[middle:high] != new[middle:high]:
            low = middle
        else:
            high = middle
    last = high - 1 - next(i for i in range(high - low) if old[high - 1 - i] != new[high - 1 - i])
    return first, last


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
        # Server times of every DAMAGE report, of every change, and of the
        # first frame that showed text.
        self.damages = []
        self.areas = []
        self.frames = []
        self.visible = None
        self.watched = set()
        # The main window's pixels as last read back, a row of bytes each.
        self.rows = None
        # While the window opens or a command runs, each report is read back
        # and compared; not while keys are timed, where reading the window
        # back would hold up the events.
        self.compare = True
        self.probe = None
        self.probe_gone = None
        self.probe_next = 0
        self.stalls = []

    # ----- Events

    def _handle(self, event):
        if event.type == X.MapRequest:
            window = event.window
            if self.window is None and event.parent.id == self.server.root.id:
                try:
                    geometry = window.get_geometry()
                    if geometry.width >= 300 and geometry.height >= 200:
                        window.configure(x=0, y=0, width=WIDTH, height=HEIGHT)
                        self.window = window
                except Exception:
                    pass
            window.map()
        elif event.type == X.ConfigureRequest:
            values = {}
            for name, flag in (("x", X.CWX), ("y", X.CWY), ("width", X.CWWidth), ("height", X.CWHeight),
                               ("border_width", X.CWBorderWidth)):
                if event.value_mask & flag:
                    values[name] = getattr(event, name)
            if self.window is not None and event.window.id == self.window.id:
                values.update(x=0, y=0, width=WIDTH, height=HEIGHT)
            if values:
                event.window.configure(**values)
        elif event.type == X.MapNotify and event.window.id not in self.watched and \
                event.window.id != getattr(self.probe, "id", None):
            self._watch(event.window)
            if event.window.id == getattr(self.window, "id", None):
                self.rows = None
        elif event.type == self.d.extension_event.DamageNotify:
            when = self.server.seconds(event.timestamp)
            area = event.area
            self.damages.append(when)
            self.areas.append(area.width * area.height)
            if self.probe_gone is not None and event.drawable.id == getattr(self.window, "id", None):
                self.stalls.append(max(0.0, when - self.probe_gone))
                self.probe_gone = None
                self.probe_next = time.monotonic() + PROBE_EVERY
            return event.drawable.id, when, (area.x, area.y, area.width, area.height)
        return None

    def _watch(self, window):
        if window.id in self.watched:
            return
        self.watched.add(window.id)
        try:
            window.damage_create(damage.DamageReportRawRectangles)
            window.change_attributes(event_mask=X.SubstructureNotifyMask)
            for child in window.query_tree().children:
                self._watch(child)
        except Exception:
            pass

    def pump(self, seconds):
        """Takes the server's events for `seconds`."""
        until = time.monotonic() + seconds
        while True:
            reports = {}
            while self.d.pending_events():
                report = self._handle(self.d.next_event())
                if report:
                    drawable, when, box = report
                    boxes = reports.setdefault(drawable, [when, []])
                    boxes[0] = when
                    boxes[1].append(box)
            # All reports of one window that came together are read back
            # once, as of the last of them.
            for drawable, (when, boxes) in reports.items():
                if self._changed(drawable, boxes):
                    self.frames.append(when)
                    if self.visible is None and self._shows_text():
                        self.visible = when
            self._probe()
            if time.monotonic() >= until:
                return
            time.sleep(0.0005)
            self.d.flush()

    def _changed(self, drawable, boxes):
        """Whether the window `drawable` changed over more than a caret's box
        within `boxes` (always, for one not read back)."""
        if not self.compare:
            return True
        if self.window is None or drawable != self.window.id:
            return any(w > CARET_WIDTH or h > CARET_HEIGHT for _, _, w, h in boxes)
        try:
            geometry = self.window.get_geometry()
            width, height = geometry.width, geometry.height
            if self.rows is None or len(self.rows) != height or len(self.rows[0]) != width * 4:
                self.rows = self._read(0, 0, width, height)
                return True
            left = max(0, min(x for x, _, _, _ in boxes))
            top = max(0, min(y for _, y, _, _ in boxes))
            right = min(width, max(x + w for x, _, w, _ in boxes))
            bottom = min(height, max(y + h for _, y, _, h in boxes))
            if right <= left or bottom <= top:
                return False
            fresh = self._read(left, top, right - left, bottom - top)
        except Exception:
            return True
        low, high, first_row, last_row = None, None, None, None
        for index, row in enumerate(fresh):
            y = top + index
            old = self.rows[y]
            segment = old[left * 4:right * 4]
            if segment == row:
                continue
            # Where the probe is shown its pixels are not the program's.
            if self.probe is not None and PROBE_Y - 2 <= y < PROBE_Y + PROBE + 2:
                hidden = bytearray(row)
                for x in range(max(left, PROBE_X - 2), min(right, PROBE_X + PROBE + 2)):
                    hidden[(x - left) * 4:(x - left) * 4 + 4] = segment[(x - left) * 4:(x - left) * 4 + 4]
                if bytes(hidden) == segment:
                    continue
                first, last = differing_extent(segment, bytes(hidden))
            else:
                first, last = differing_extent(segment, row)
            self.rows[y] = old[:left * 4] + row + old[right * 4:]
            low = first // 4 if low is None else min(low, first // 4)
            high = last // 4 if high is None else max(high, last // 4)
            first_row = y if first_row is None else first_row
            last_row = y
        if low is None:
            return False
        return high - low + 1 > CARET_WIDTH or last_row - first_row + 1 > CARET_HEIGHT

    def _read(self, x, y, width, height):
        data = self.window.get_image(x, y, width, height, X.ZPixmap, 0xffffffff).data
        stride = len(data) // height
        return [bytes(data[row * stride:row * stride + width * 4]) for row in range(height)]

    def _shows_text(self):
        """Whether a third of the rows of the middle of the main window hold
        more than one colour left of where a side panel may begin."""
        if self.rows is None:
            return False
        band = self.rows[len(self.rows) // 3:2 * len(self.rows) // 3]
        varied = 0
        for row in band:
            inner = row[80 * 4:480 * 4]
            if inner and inner != inner[:4] * (len(inner) // 4):
                varied += 1
        return varied > len(band) // 3

    # ----- The stall probe

    def start_probe(self):
        screen = self.d.screen()
        self.probe = self.server.root.create_window(
            PROBE_X, PROBE_Y, PROBE, PROBE, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
            background_pixel=screen.black_pixel, override_redirect=True)
        self.stalls = []
        self.probe_next = time.monotonic()

    def _probe(self):
        """Shows the probe and takes it away again when it is due and the
        program answered the last one."""
        if self.probe is None or self.probe_gone is not None or time.monotonic() < self.probe_next:
            return
        self.probe.map()
        self.d.sync()
        self.probe.unmap()
        self.d.sync()
        self.probe_gone = time.monotonic()

    def stop_probe(self):
        """The stalls the probe met, in milliseconds (one still unanswered counts as long as it waited)."""
        stalls = list(self.stalls)
        if self.probe_gone is not None:
            stalls.append(time.monotonic() - self.probe_gone)
        self.probe.destroy()
        self.d.sync()
        self.probe = None
        self.probe_gone = None
        return [s * 1000 for s in stalls]

    # ----- Waiting and typing

    def settle(self, limit, since=None):
        """Waits until the program rests: its window has not changed for REST
        seconds, and meanwhile its processes took less than IDLE of a
        processor (one that reads a file on a thread of its own changes
        nothing on the screen while it works). Answers the seconds from
        `since` (the spawn) to its first change, to its first frame with
        text, and to its last change, or None."""
        since = self.started if since is None else since
        until = since + limit
        used = []
        while time.monotonic() < until:
            self.pump(0.02)
            now = time.monotonic()
            used.append((now, self.cpu()))
            later = [f for f in self.frames if f >= since]
            if not later or now - later[-1] < REST:
                continue
            earlier = [seconds for when, seconds in used if when <= now - REST]
            if earlier and used[-1][1] - earlier[-1] < IDLE * REST:
                visible = self.visible - since if self.visible is not None and self.visible >= since else None
                return later[0] - since, visible, later[-1] - since
        return None

    def cpu(self):
        """Processor seconds the program's processes have taken so far."""
        ticks = 0
        for pid in self._pids():
            try:
                with open("/proc/%d/stat" % pid) as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                ticks += int(fields[11]) + int(fields[12])
            except (OSError, IndexError, ValueError):
                pass
        return ticks / os.sysconf("SC_CLK_TCK")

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

    def focus(self):
        self.d.set_input_focus(self.window, X.RevertToParent, X.CurrentTime)
        self.d.sync()

    def keys(self, count, keysym_name, gap):
        """Types `count` keys into the window: for each, the milliseconds from
        its press to the first change of the window after it (None when none
        came within a second) and the pixels changed within 20 ms of that."""
        self.compare = False
        self.focus()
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
            if len(self.damages) > seen:
                first = self.damages[seen]
                self.pump(max(0.0, first + 0.02 - time.monotonic()))
                area = sum(a for t, a in zip(self.damages[seen:], self.areas[seen:]) if t <= first + 0.02)
                times.append(((first - pressed) * 1000, area))
            else:
                times.append((None, None))
        self.compare = True
        self.rows = None
        return times

    def press(self, *names):
        """Presses the keys named (modifiers first) and lets them go in turn."""
        codes = [self.d.keysym_to_keycode(XK.string_to_keysym(name)) for name in names]
        for code in codes:
            xtest.fake_input(self.d, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.flush()

    def type_text(self, text):
        for character in text:
            name = "space" if character == " " else character
            if character.isupper():
                self.press("Shift_L", name)
            else:
                self.press(name)
            self.pump(0.02)

    def control(self, keysym_name, rest=0.5):
        """Presses Control and a key (Control+End: the end of the text), then
        takes the server's events for `rest` seconds."""
        self.press("Control_L", keysym_name)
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
        keys = [k for k, _ in keys if k is not None]
        return max(keys) if keys else None

    def end(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except OSError:
            pass
        self.process.wait()
        self.pump(0.2)


def sort_ours(run):
    run.control("k", rest=0.5)
    run.type_text("Sort Ascending")
    run.pump(0.3)


def sort_featherpad(run):
    # Sort Lines sorts the lines the selection spans: all of them. It is the
    # fifth item up from the foot of the Edit menu.
    run.control("a", rest=0.3)
    run.press("Alt_L", "e")
    run.pump(0.5)
    run.press("End")
    for _ in range(5):
        run.pump(0.1)
        run.press("Up")
    run.pump(0.3)


def sort_kwrite(run):
    run.press("F7")
    run.pump(0.3)
    run.type_text("sort")
    run.pump(0.3)


def programs(ours):
    """Each program: how to start it on a file in a fresh `home`, and how to
    get it ready to sort its whole note with one last Return. `ours` lists
    builds of ours, measured in turns with the peers (a build before a
    change beside one after it): the first is "Scrivloom", the next
    "Scrivloom 2" and so on."""

    def scrivloom(binary):
        def start(home, note):
            folder = os.path.join(home, "data", "org.scrivloom.Scrivloom")
            os.makedirs(folder, exist_ok=True)
            shutil.copyfile(note, os.path.join(folder, "text.txt"))
            return [binary]
        return start

    found = {}
    for number, binary in enumerate(ours, 1):
        found["Scrivloom" if number == 1 else "Scrivloom %d" % number] = (scrivloom(binary), sort_ours)
    if shutil.which("featherpad"):
        found["FeatherPad"] = (lambda home, note: ["featherpad", "--standalone", note], sort_featherpad)
    if shutil.which("kwrite"):
        found["KWrite"] = (lambda home, note: ["kwrite", note], sort_kwrite)
    return found


def our_builds(given):
    """The builds of ours to measure: those `given`, else this tree's; each must be there."""
    ours = [os.path.abspath(program) for program in given or
            [os.path.join(HERE, "..", "build", "default", "Application", "scrivloom")]]
    for program in ours:
        if not os.access(program, os.X_OK):
            raise SystemExit("no program at %s (build it first)" % program)
    return ours


def is_ours(name):
    return name.startswith("Scrivloom")


def saved_file(name, home, copy):
    """The file a program saves the note to."""
    return os.path.join(home, "data", "org.scrivloom.Scrivloom", "text.txt") if is_ours(name) else copy


def key_figures(result, place, keys):
    times = [k for k, _ in keys if k is not None]
    if keys and keys[0][0] is not None:
        result[place + " first key"] = keys[0][0]
    if times:
        result[place + " key median"] = statistics.median(times)
        result[place + " key p99"] = sorted(times)[min(len(times) - 1, int(0.99 * (len(times) - 1) + 0.5))]
        result[place + " key max"] = max(times)
        result[place + " key area"] = statistics.median(a for k, a in keys if k is not None)


def measure(server, name, start, sort, note, typing, sorting, saving=False):
    home = tempfile.mkdtemp(prefix="peers-")
    copy = os.path.join(home, "note.txt")
    shutil.copyfile(note, copy)
    run = Run(server, start(home, copy), home)
    try:
        settled = run.settle(limit=120)
        result = {}
        if settled:
            result["shown"], result["visible"], result["settled"] = (
                None if s is None else s * 1000 for s in settled)
        result["rss"] = run.rss()
        if not settled:
            print("%s did not come to rest" % name, file=sys.stderr)
            return result
        if typing:
            for place, key in (("start", "Home"), ("end", "End")):
                run.focus()
                run.control(key, rest=1.0)
                key_figures(result, place, run.keys(40, "x", 0.05))
        if sorting:
            run.focus()
            run.control("End", rest=0.5)
            run.settle(limit=30, since=time.monotonic())
            sort(run)
            run.settle(limit=10, since=time.monotonic())
            run.start_probe()
            run.pump(0.3)
            triggered = time.monotonic()
            run.press("Return")
            rested = run.settle(limit=90, since=triggered)
            stalls = run.stop_probe()
            if rested and stalls:
                result["sort stall"] = max(stalls)
                result["sort rest"] = rested[2] * 1000
            else:
                print("%s: the sort did not come to rest" % name, file=sys.stderr)
        if saving:
            saved = saved_file(name, home, copy)
            run.focus()
            run.control("End")
            # Keys at the end as soon as the window rests, when a long note
            # may still be coming in: they must wait for the rest of it.
            first = [k for k, _ in run.keys(10, "x", 0.03) if k is not None]
            if first:
                result["first keys max"] = max(first)
            if is_ours(name):
                # Those keys start a save of their own; the one measured is
                # the next, of the note as it is once whole.
                wrote = os.stat(saved).st_mtime_ns
                until = time.monotonic() + 30
                while time.monotonic() < until and os.stat(saved).st_mtime_ns == wrote:
                    run.pump(0.1)
                run.pump(0.5)
            before = os.stat(saved).st_mtime_ns
            stall = run.save_stall(saved, is_ours(name))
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
    parser.add_argument("--pairs", type=int, default=3)
    parser.add_argument("--sizes", default="10,50", help="the long notes, in MB")
    parser.add_argument("--saves", action="store_true")
    parser.add_argument("--only", default="",
                        help="only the programs whose names hold one of these (separated by commas)")
    parser.add_argument("--program", action="append",
                        help="a build of ours; given again, each is measured in turn (default: this tree's)")
    arguments = parser.parse_args()
    ours = our_builds(arguments.program)
    work = tempfile.mkdtemp(prefix="peers-notes-")
    empty = os.path.join(work, "empty.txt")
    open(empty, "w").close()
    sizes = [int(s) for s in arguments.sizes.split(",") if s]
    notes = {}
    for size in sizes:
        notes[size] = os.path.join(work, "%dMB.txt" % size)
        make_note(notes[size], size * 1000 * 1000)
    # case, note, typing, sorting, saving
    cases = [("empty", empty, False, False, False)]
    cases += [("%d MB" % size, notes[size], size == sizes[0], True, False) for size in sizes]
    if arguments.saves:
        cases = [("%d MB" % size, notes[size], False, False, True) for size in sizes]
    server = Server()
    wanted = [part.strip().lower() for part in arguments.only.split(",")]
    found = {name: value for name, value in programs(ours).items()
             if any(part in name.lower() for part in wanted)}
    figures = {name: {} for name in found}
    try:
        for pair in range(arguments.pairs):
            for name, (start, sort) in found.items():
                for case, note, typing, sorting, saving in cases:
                    result = measure(server, name, start, sort, note, typing, sorting, saving)
                    for key, value in result.items():
                        if value is not None:
                            figures[name].setdefault(case + " " + key, []).append(value)
            print("round %d of %d done" % (pair + 1, arguments.pairs), file=sys.stderr)
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    rows = []
    for case, _, typing, sorting, saving in cases:
        rows += [case + " " + row for row in ("shown", "visible", "settled", "rss")] if not saving else []
        if typing:
            rows += [case + " " + place + " " + row for place in ("start", "end")
                     for row in ("first key", "key median", "key p99", "key max", "key area")]
        if sorting:
            rows += [case + " sort stall", case + " sort rest"]
        if saving:
            rows += [case + " first keys max", case + " save stall"]
    names = list(found)
    with open("/proc/loadavg") as load:
        print("load average at the end: %s" % " ".join(load.read().split()[:3]))
    print("| medians of %d rounds | %s |" % (arguments.pairs, " | ".join(names)))
    print("|---|%s|" % "|".join("---" for _ in names))
    for row in rows:
        unit = "MB" if row.endswith("rss") else "px" if row.endswith("area") else "ms"
        cells = []
        for name in names:
            values = figures[name].get(row)
            cells.append("%.1f %s" % (statistics.median(values), unit) if values else "-")
        if any(cell != "-" for cell in cells):
            print("| %s | %s |" % (row, " | ".join(cells)))


if __name__ == "__main__":
    main()

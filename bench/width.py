#!/usr/bin/python3
"""How long a program's main window stops answering while it changes width.

Each program is started in fresh folders on the same long note (lines of
twelve words, as bench/peers.py writes them) on a private Xvfb with openbox
as the window manager, its main window 960×640. Once it rests, its window is
made narrower and wider by `xdotool windowsize`, as a person drags its edge
or snaps it: narrowed to 520 px (each line then takes two rows), widened
back, narrowed again after three seconds of rest, widened again. Meanwhile
a probe (a small window shown over the text and taken away again, as
bench/peers.py has it) waits each time for the program to draw the place it
left, which it does from its main thread; the longest wait from the change
until 1.5 s after it is that change's stall. Programs run in turns
(--pairs times each), and the medians are printed, with /proc/loadavg.

Usage: bench/width.py --program PATH [--program PATH ...] [--sizes MB,...] [--pairs N]
(WIDTH_DISPLAY=:N picks the X display, else :78; needs Xvfb, openbox,
xdotool and Debian's python3 with python3-xlib)
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xatom, display
from Xlib.ext import damage

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peers import make_note  # noqa: E402

WIDTH, HEIGHT = 960, 640
NARROW = 520
PROBE = 16
AFTER = 1.5


class Session:
    """Xvfb and openbox on one display."""

    def __init__(self, name):
        self.name = name
        self.server = subprocess.Popen(["Xvfb", name, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            try:
                self.d = display.Display(name)
                break
            except Exception:
                time.sleep(0.05)
        else:
            raise SystemExit("Xvfb did not start")
        self.d.set_error_handler(lambda *error: None)
        self.root = self.d.screen().root
        self.wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=name),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        self.d.damage_query_version()
        self.atoms = {n: self.d.intern_atom(n) for n in
                      ("_NET_CLIENT_LIST", "_NET_WM_PID")}

    def close(self):
        self.d.close()
        for process in (self.wm, self.server):
            process.terminate()
            process.wait()


class Run:
    def __init__(self, session, program, note):
        self.s = session
        self.home = tempfile.mkdtemp(prefix="width-")
        folder = os.path.join(self.home, "data", "org.scrivloom.Scrivloom")
        os.makedirs(folder)
        shutil.copyfile(note, os.path.join(folder, "text.txt"))
        os.makedirs(self.home + "/runtime", mode=0o700)
        environment = dict(os.environ, DISPLAY=session.name, HOME=self.home,
                           XDG_CONFIG_HOME=self.home + "/config", XDG_DATA_HOME=self.home + "/data",
                           XDG_CACHE_HOME=self.home + "/cache", XDG_RUNTIME_DIR=self.home + "/runtime",
                           QT_QPA_PLATFORM="xcb", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.process = subprocess.Popen([program], env=environment, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        self.window = None
        self.probe_window = None

    def find_window(self, limit=60):
        until = time.monotonic() + limit
        while time.monotonic() < until:
            clients = self.s.root.get_full_property(self.s.atoms["_NET_CLIENT_LIST"], Xatom.WINDOW)
            for wid in (clients.value if clients else []):
                window = self.s.d.create_resource_object("window", wid)
                pid = window.get_full_property(self.s.atoms["_NET_WM_PID"], Xatom.CARDINAL)
                if pid and pid.value[0] == self.process.pid:
                    geometry = window.get_geometry()
                    if geometry.width >= 300 and geometry.height >= 200:
                        self.window = window
                        return
            time.sleep(0.1)
        raise SystemExit("no main window")

    def cpu(self):
        with open(f"/proc/{self.process.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def settle(self, limit=300):
        """Waits until the program takes under a tenth of a processor for two seconds."""
        until = time.monotonic() + limit
        quiet = 0
        last = self.cpu()
        while time.monotonic() < until and quiet < 4:
            time.sleep(0.5)
            now = self.cpu()
            quiet = quiet + 1 if now - last < 0.05 else 0
            last = now

    def resize(self, width):
        subprocess.run(["xdotool", "windowsize", str(self.window.id), str(width), str(HEIGHT)],
                       env=dict(os.environ, DISPLAY=self.s.name), check=True)

    def start_probe(self):
        screen = self.s.d.screen()
        self.window.damage_create(damage.DamageReportRawRectangles)
        geometry = self.window.get_geometry()
        where = self.window.translate_coords(self.s.root, 0, 0)
        self.probe_window = self.s.root.create_window(
            -where.x + 300, -where.y + geometry.height // 2, PROBE, PROBE, 0, screen.root_depth,
            X.InputOutput, X.CopyFromParent, background_pixel=screen.black_pixel, override_redirect=True)
        self.s.d.sync()

    def probe(self, seconds):
        """Shows a small window over the text and takes it away again, each
        time the program drew the place it left, for `seconds`: the longest
        wait for that drawing, in ms (the program draws from its main thread)."""
        d = self.s.d
        worst = 0.0
        gone = None
        until = time.monotonic() + seconds
        while True:
            now = time.monotonic()
            if gone is None and now < until:
                self.probe_window.map()
                d.sync()
                self.probe_window.unmap()
                d.sync()
                gone = time.monotonic()
            while d.pending_events():
                event = d.next_event()
                if event.type == d.extension_event.DamageNotify and event.drawable.id == self.window.id \
                        and gone is not None:
                    worst = max(worst, time.monotonic() - gone)
                    gone = None
            if gone is not None:
                worst = max(worst, now - gone)
            if now >= until and (gone is None or now >= until + 30):
                return worst * 1000
            time.sleep(0.0005)
            d.flush()

    def end(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


CHANGES = [("narrow", NARROW, 0), ("widen", WIDTH, 0), ("narrow rested", NARROW, 3), ("widen again", WIDTH, 0)]


def measure(session, program, note):
    run = Run(session, program, note)
    try:
        run.find_window()
        run.resize(WIDTH)
        run.settle()
        run.start_probe()
        figures = {}
        for name, width, rest in CHANGES:
            time.sleep(rest + 0.5)
            run.probe(0.2)
            run.resize(width)
            figures[name] = run.probe(AFTER)
        return figures
    finally:
        run.end()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", action="append", required=True)
    parser.add_argument("--sizes", default="10,50")
    parser.add_argument("--pairs", type=int, default=3)
    args = parser.parse_args()
    session = Session(os.environ.get("WIDTH_DISPLAY", ":78"))
    folder = tempfile.mkdtemp(prefix="width-notes-")
    try:
        for size in [int(s) for s in args.sizes.split(",")]:
            note = os.path.join(folder, f"{size}.txt")
            make_note(note, size * 1000 * 1000)
            results = {program: [] for program in args.program}
            for _ in range(args.pairs):
                for program in args.program:
                    results[program].append(measure(session, program, note))
            print(f"{size} MB, stall ms (median of {args.pairs}); loadavg {open('/proc/loadavg').read().strip()}")
            for program, runs in results.items():
                row = ", ".join(f"{name} {statistics.median(r[name] for r in runs):.0f}"
                                for name, _, _ in CHANGES)
                print(f"  {program}: {row}")
            os.remove(note)
    finally:
        session.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

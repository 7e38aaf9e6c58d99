#!/usr/bin/env python3
"""Times text commands beside the system tool that does the same job.

Both sides are whole processes run once on the same file, so their figures are
of one kind:

  ours MB/s   input bytes / median wall time of `command_cold_run TITLE`: the
              process start, reading and decoding the file as the editor reads
              a note, the command's own run() (prompts answered, any program it
              starts included), encoding the result as UTF-8 and writing it.
  peer MB/s   input bytes / median wall time of the peer tool reading the same
              file on its standard input and writing to a file.
  ratio       ours / peer throughput (1.00 or more: the command is as fast).
  ours MB,    peak resident memory (maximum RSS, from /usr/bin/time -v) of the
  peer MB     process, median over the runs; "x" is that figure over the input
              size.

  output      whether the two sides wrote the same bytes: "same", or what
              differs (the first line that differs, with both sides' text).
              A row whose outputs differ times two different jobs, and its
              ratio says nothing about the command.

Each row runs the two sides alternately (ours first in even pairs, the peer
first in odd ones) for --pairs pairs. Both write into a file emptied before
the clock starts (the peer's standard output, our OUTPUT), so neither pays
for throwing away the previous run's output. MB is 10^6 bytes. Peers run in the C
locale, where they are fastest, except where a UTF-8 locale is needed to see
characters. Without FILE the text is the 10 MB, 200 000-line text of the
benchmark support (bench/LineCorpus.h); the rows marked "prose" run on the
prose text of bench/ProseCorpus.h instead, and the JSON and decoding rows on a
JSON and a Base64 form of their text made here, and the rows marked "accents"
on a 10 MB note of accented words made here (ACCENT_WORDS, precomposed and
decomposed alike). The "Run Script" rows run a
user script (SCRIPTS below) from the run's own scripts folder, as the Scripts
menu runs it, beside perl -pe doing the same work on each line.

Usage: bench/compare-tools.py [--build DIR] [--program PATH] [--pairs N] [--only REGEX] [FILE]
(--program: another cold-run program, such as one built from an earlier
revision, timed in place of the one in DIR.)
"""

import argparse
import base64
import json
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time

# The user scripts the rows below run, written to the run's own scripts
# folder: file name and source.
SCRIPTS = [
    # Numbers every line, as perl -pe '$_ = "$.: $_"' does.
    ("Number Lines.js", "function perLine(line, i) { return (i + 1) + ': ' + line + '\\n'; }\n"),
]

# The sort of Sort Ascending and Descending: lines ordered by the UTF-16 code
# units of their canonical decomposition (an accented letter goes with its
# base letter), lines of equal keys in their input order, either way.
CANONICAL_SORT = """
import sys, unicodedata
lines = sys.stdin.buffer.read().decode("utf-8").split("\\n")
lines.sort(key=lambda line: unicodedata.normalize("NFD", line).encode("utf-16-be"), reverse=%s)
sys.stdout.buffer.write("\\n".join(lines).encode("utf-8"))
"""

# The sort of Sort Ascending and Descending Numerically: a line that reads
# whole as a C float (no blank before it, nothing after it) by its value as
# a float, lines that read as NaN after the numbers and every other line
# after those, each group in its input order for equal values; descending is
# the mirror.
NUMERIC_SORT = """
import math, re, struct, sys
def value(line):
    if not line or line[0] in " \\t\\n\\v\\f\\r" or line[-1].isspace() or "_" in line:
        return None
    try:
        number = float.fromhex(line) if re.match("[+-]?0[xX]", line) else float(line)
    except ValueError:
        return None
    try:
        return struct.unpack("f", struct.pack("f", number))[0]
    except OverflowError:
        return math.copysign(math.inf, number)
numbers, nans, others = [], [], []
for line in sys.stdin.buffer.read().decode("utf-8").split("\\n"):
    number = value(line)
    (others if number is None else nans if math.isnan(number) else numbers).append((number, line))
numbers.sort(key=lambda pair: pair[0], reverse=%s)
groups = [numbers, nans, others]
lines = [line for group in (reversed(groups) if %s else groups) for _, line in group]
sys.stdout.buffer.write("\\n".join(lines).encode("utf-8"))
"""

# The line commands see a text as its lines split at each "\n" (after a
# final "\n" comes one more, empty line) and give them back joined with "\n".
# Where a system tool reads lines another way, the line after the final
# "\n" is added or the one it writes after it taken away (the inputs here end
# with "\n"; the output column says when a FILE given does not).
def stream(command, after=""):
    return ["sh", "-c", command + ("; printf '%s'" % after if after else "")]


# Remove Duplicates keeps the first line of each group of equal lines, lines
# of one canonical form being equal.
CANONICAL_UNIQUE = """
import sys, unicodedata
seen = set()
kept = []
for line in sys.stdin.buffer.read().decode("utf-8").split("\\n"):
    key = unicodedata.normalize("NFD", line)
    if key not in seen:
        seen.add(key)
        kept.append(line)
sys.stdout.buffer.write("\\n".join(kept).encode("utf-8"))
"""

# Word Wrap at the width given after the script: greedy, a character (a UTF-8
# sequence; the notes hold no combining marks) at a time. A line that fits
# ends at its own line break with all its spaces; a line that overflows on a
# blank is written trimmed and the blanks and breaks after it are dropped;
# one that overflows inside a word breaks at its last blank, which goes with
# the break, the rest of the line starting the next one, or is cut at the
# width when it is one word. The last line is written trimmed.
WORD_WRAP = r"""
my $w = shift;
local $/;
$_ = <STDIN>;
my $out = "";
my $break = qr/\r\n|[\n\x0b\x0c\r]|\xc2\x85|\xe2\x80[\xa8\xa9]/;
my $char = qr/(?!$break)(?:[\x00-\x7f]|[\xc0-\xff][\x80-\xbf]*)/;
while (1) {
    if (/\G((?:$char){0,$w})($break)/gc) { $out .= $1 . $2; next; }
    if (/\G((?:$char){$w})($char)/gc) {
        my ($line, $last) = ($1 . $2, $2);
        (my $trimmed = $line) =~ s/^\s+|\s+$//g;
        if ($last =~ /^\s/) { $out .= "$trimmed\n"; /\G\s+/gc; next; }
        my ($kept, $rest);
        if ($trimmed =~ /^(.*)\s(.*)$/s) { ($kept, $rest) = ($1, $2); $kept =~ s/\s+$//; }
        else { $trimmed =~ /^((?:$char){0,$w})(.*)$/s; ($kept, $rest) = ($1, $2); }
        $out .= "$kept\n";
        pos() -= length $rest;
        next;
    }
    /\G(.*)/sgc;
    (my $trimmed = $1) =~ s/^\s+|\s+$//g;
    print $out, $trimmed;
    last;
}
"""

# Add Numbers: the sum of the numbers a scan reads where one starts (an
# optional sign, digits with at most one ".", an optional exponent), the
# scan passing over text up to the next character that may start a number
# and reading one right after it, or passing over that character alone when
# it starts none there (so "1-2" is 1 and 2), written as the shortest text
# that reads back as the sum.
ADD_NUMBERS = """
import re, sys
number = rb"([-+]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?)"
total = 0.0
for read, after in re.findall(number + rb"?(?:[^-+.0-9]+" + number + rb"?|[-+.0-9])?", sys.stdin.buffer.read()):
    if read:
        total += float(read)
    if after:
        total += float(after)
sys.stdout.write(repr(total))
"""

# A digest of the text as lowercase hexadecimal digits alone.
DIGEST = "import hashlib, sys; sys.stdout.write(hashlib.%s(sys.stdin.buffer.read()).hexdigest())"

# title, prompt answer, input kind, peer command, peer locale
ROWS = [
    ("Run Script: Number Lines", None, "lines",
     ["perl", "-pe", "$_ = \"$.: $_\"; END { print $. + 1, \": \\n\" }"], "C"),
    ("Sort Ascending", None, "lines", ["/usr/bin/python3", "-c", CANONICAL_SORT % False], "C.UTF-8"),
    ("Sort Ascending", None, "accents", ["/usr/bin/python3", "-c", CANONICAL_SORT % False], "C.UTF-8"),
    ("Sort Descending", None, "lines", ["/usr/bin/python3", "-c", CANONICAL_SORT % True], "C.UTF-8"),
    ("Sort Descending", None, "accents", ["/usr/bin/python3", "-c", CANONICAL_SORT % True], "C.UTF-8"),
    ("Sort Ascending Numerically", None, "lines", ["/usr/bin/python3", "-c", NUMERIC_SORT % (False, False)],
     "C.UTF-8"),
    ("Sort Descending Numerically", None, "lines", ["/usr/bin/python3", "-c", NUMERIC_SORT % (True, True)],
     "C.UTF-8"),
    ("Remove Duplicates", None, "lines", ["/usr/bin/python3", "-c", CANONICAL_UNIQUE], "C.UTF-8"),
    ("Remove Duplicates", None, "accents", ["/usr/bin/python3", "-c", CANONICAL_UNIQUE], "C.UTF-8"),
    ("Reverse Lines", None, "lines", stream("printf '\\n'; tac | head -c -1"), "C"),
    # The whole text backwards (rev turns each line, and slower).
    ("Reverse Characters", None, "lines", ["perl", "-CSD", "-e", "local $/; print scalar reverse <STDIN>"],
     "C.UTF-8"),
    ("Shuffle Lines", None, "lines", ["shuf"], "C"),
    ("Add Line Numbers", None, "lines", ["awk", "{ print NR \" \" $0 } END { printf \"%d \", NR + 1 }"], "C"),
    ("Prepend Lines With...", "> ", "lines", stream("sed 's/^/> /'", "> "), "C"),
    ("Append Lines With...", " <", "lines", stream("sed 's/$/ </'", " <"), "C"),
    ("Word Wrap", "80", "lines", ["perl", "-e", WORD_WRAP, "80"], "C"),
    # A line break after every 80 characters, the text's own breaks counted.
    ("Character Wrap", "80", "lines", ["perl", "-CSD", "-0777", "-pe", "s/\\X{80}/$&\\n/g"], "C.UTF-8"),
    ("Remove Lines Containing...", "fox", "lines", ["grep", "-v", "fox"], "C"),
    ("Keep Lines Containing...", "fox", "lines", stream("grep fox | head -c -1"), "C"),
    ("Remove Blank Lines", None, "lines", ["grep", "-v", "^[[:blank:]]*$"], "C"),
    ("Trim Whitespace Per Line", None, "lines", ["sed", "s/^[[:blank:]]*//; s/[[:blank:]]*$//"], "C"),
    ("Trim Leading Whitespace Per Line", None, "lines", ["sed", "s/^[[:blank:]]*//"], "C"),
    ("Trim Trailing Whitespace Per Line", None, "lines", ["sed", "s/[[:blank:]]*$//"], "C"),
    ("Convert to Uppercase", None, "lines", ["perl", "-CSD", "-pe", "$_ = uc"], "C.UTF-8"),
    ("Convert to Uppercase", None, "accents", ["perl", "-CSD", "-pe", "$_ = uc"], "C.UTF-8"),
    ("Convert to Lowercase", None, "lines", ["perl", "-CSD", "-pe", "$_ = lc"], "C.UTF-8"),
    ("Convert to Lowercase", None, "accents", ["perl", "-CSD", "-pe", "$_ = lc"], "C.UTF-8"),
    ("ROT13", None, "lines", ["tr", "A-Za-z", "N-ZA-Mn-za-m"], "C"),
    ("Tabs to Spaces", None, "lines", ["expand", "-t4"], "C"),
    ("Spaces to Tabs", None, "lines", ["unexpand", "-t4"], "C"),
    ("Remove Whitespace", None, "lines", ["tr", "-d", " \t"], "C"),
    ("Remove Newlines", None, "lines", ["tr", "-d", "\n\r"], "C"),
    ("Remove Whitespace and Newlines", None, "lines", ["tr", "-d", "[:space:]"], "C"),
    # A run of whitespace (a CR LF pair one character) keeps its first character, whatever it is.
    ("Remove Consecutive Whitespace", None, "lines",
     ["perl", "-CSD", "-0777", "-pe", "s/(\\r\\n|\\s)(?:\\r\\n|\\s)+/$1/g"], "C.UTF-8"),
    ("Remove Digits", None, "lines", ["tr", "-d", "0-9"], "C"),
    ("Keep Digits", None, "lines", ["tr", "-cd", "0-9"], "C"),
    ("Remove Punctuation", None, "lines", ["tr", "-d", "[:punct:]"], "C"),
    ("Keep ASCII Characters", None, "lines", ["tr", "-cd", "\\000-\\177"], "C"),
    ("Escape String", None, "lines", ["sed", "-e", "s/\\\\/\\\\\\\\/g", "-e", 's/"/\\\\"/g', "-e", "s/'/\\\\'/g"], "C"),
    ("Strip Slashes", None, "lines", ["sed", "s/\\\\\\(\\\\\\?\\)/\\1/g"], "C"),
    ("Base64 Encode", None, "lines", ["base64", "-w0"], "C"),
    ("Base64 Decode", None, "base64", ["base64", "-d"], "C"),
    ("MD5", None, "lines", ["/usr/bin/python3", "-c", DIGEST % "md5"], "C"),
    ("SHA256", None, "lines", ["/usr/bin/python3", "-c", DIGEST % "sha256"], "C"),
    ("SHA512", None, "lines", ["/usr/bin/python3", "-c", DIGEST % "sha512"], "C"),
    # -j: no newline after the document, as the command writes none.
    ("JSON Format", None, "json", ["jq", "-j", "."], "C.UTF-8"),
    ("JSON Sort Keys", None, "json", ["jq", "-j", "-S", "."], "C.UTF-8"),
    ("JSON Minimize", None, "json", ["jq", "-j", "-c", "."], "C.UTF-8"),
    ("Keep Only Email Addresses", None, "prose",
     stream("grep -oiE '[a-z0-9._%+-]+@[a-z0-9.-]+\\.[a-z]{2,}' | head -c -1"), "C"),
    # Links with a scheme (without the punctuation after them), e-mail
    # addresses and host names with a known ending and their paths, as written.
    ("Keep Only URLs", None, "prose",
     stream("grep -oiE '[a-z][a-z0-9+.-]*://[^[:space:]<>\"]*[^[:space:]<>\".,:;!?)]|"
            "[a-z0-9._%+-]+@[a-z0-9-]+(\\.[a-z0-9-]+)+|([a-z0-9-]+\\.)+(com|org|net|io)(/[^[:space:]<>\"]*)?' "
            "| head -c -1"), "C"),
    ("Add Numbers", None, "prose", ["/usr/bin/python3", "-c", ADD_NUMBERS], "C"),
]


# Words of the "accents" note: letters with accents as one character and,
# for some, as a base letter and a combining mark, in both cases, beside their
# bare forms, so that a sort or a case change meets what a byte order or an
# ASCII table gets wrong.
ACCENT_WORDS = ["élan", "Élan", "elan", "e\u0301lan", "über", "Über", "uber", "ñandú", "Ñandú", "nandu", "café",
                "cafe\u0301", "Cafe", "çà", "Ça", "œuvre", "Œuvre", "straße", "STRASSE", "Ångström", "angstrom",
                "ærø", "Æro", "zèbre", "Zebre", "ïle", "île", "Île", "ôte", "Ôte", "déjà", "deja", "naïve",
                "naive", "résumé", "Resume", "fiancée", "Fiancee", "smörgåsbord", "Smorgasbord", "the", "and",
                "of", "to", "note", "list"]


def make_accent_note(path, size):
    """Lines of two to six ACCENT_WORDS (repeats among them), `size` UTF-8 bytes."""
    rng = random.Random(65)
    lines, written = [], 0
    while written < size:
        if lines and rng.random() < 0.08:
            line = rng.choice(lines)
        else:
            line = " ".join(rng.choice(ACCENT_WORDS) for _ in range(rng.randint(2, 6))) + "\n"
        lines.append(line)
        written += len(line.encode())
    with open(path, "w", encoding="utf-8") as out:
        out.write("".join(lines))


def difference(ours, peer):
    """'same' when the two outputs hold the same bytes, else what differs."""
    if ours == peer:
        return "same"
    if ours.rstrip(b"\n") == peer.rstrip(b"\n"):
        return "differs: only the newlines at the end"
    ours_lines, peer_lines = ours.split(b"\n"), peer.split(b"\n")
    if len(ours_lines) == len(peer_lines) and sorted(ours_lines) == sorted(peer_lines):
        kind = "same lines in another order"
    else:
        kind = "%d vs %d lines, %d vs %d bytes" % (len(ours_lines), len(peer_lines), len(ours), len(peer))
    for number, (a, b) in enumerate(zip(ours_lines, peer_lines), 1):
        if a != b:
            break
    else:
        number = min(len(ours_lines), len(peer_lines)) + 1
        a = ours_lines[number - 1] if number <= len(ours_lines) else b"<none>"
        b = peer_lines[number - 1] if number <= len(peer_lines) else b"<none>"

    def shown(line):
        return repr(line[:40].decode("utf-8", errors="replace"))

    return "differs: %s; line %d ours %s, peer %s" % (kind, number, shown(a), shown(b))


def timed(argv, stdin_path, out_path, env, rss_path):
    """Runs argv under /usr/bin/time -v; answers (seconds, peak KiB, status)."""
    with open(stdin_path, "rb") as stdin, open(out_path, "wb") as stdout:
        start = time.perf_counter()
        status = subprocess.call(["/usr/bin/time", "-v", "-o", rss_path] + argv,
                                 stdin=stdin, stdout=stdout, env=env)
        seconds = time.perf_counter() - start
    with open(rss_path) as report:
        match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", report.read())
    return seconds, int(match.group(1)) if match else 0, status


def prepare_inputs(args, work):
    """The files each input kind reads."""
    inputs = {}
    bench = os.path.join(args.build, "bench")
    if args.file:
        inputs["lines"] = inputs["prose"] = args.file
    else:
        inputs["lines"] = os.path.join(work, "lines.txt")
        inputs["prose"] = os.path.join(work, "prose.txt")
        subprocess.check_call([os.path.join(bench, "sort_commands_bench"), "--write-input=" + inputs["lines"]])
        subprocess.check_call([os.path.join(bench, "encoding_commands_bench"),
                               "--write-input=" + inputs["prose"]])
    with open(inputs["lines"], "rb") as source:
        data = source.read()
    inputs["base64"] = os.path.join(work, "lines.b64")
    with open(inputs["base64"], "wb") as target:
        target.write(base64.b64encode(data))
    inputs["accents"] = os.path.join(work, "accents.txt")
    make_accent_note(inputs["accents"], 10 * 1000 * 1000)
    inputs["json"] = os.path.join(work, "lines.json")
    lines = data.decode("utf-8", errors="replace").split("\n")
    with open(inputs["json"], "w", encoding="utf-8") as target:
        json.dump([{"n": i, "text": t} for i, t in enumerate(lines)], target, ensure_ascii=False)
    return inputs


def megabytes(kib):
    return kib * 1024 / 1e6


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--program")
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--only", default="")
    parser.add_argument("file", nargs="?")
    args = parser.parse_args()
    if args.pairs < 5:
        parser.error("medians need at least five pairs")
    program = args.program or os.path.join(args.build, "bench", "command_cold_run")
    if not os.access(program, os.X_OK):
        sys.exit(f"compare-tools: {program} is not built")

    with tempfile.TemporaryDirectory() as work:
        inputs = prepare_inputs(args, work)
        # Stored answers and run counters go to a settings folder of this run,
        # never to the user's.
        base_env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"),
                        XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"))
        scripts = os.path.join(work, "data", "org.scrivloom.Scrivloom", "scripts")
        os.makedirs(scripts)
        for name, source in SCRIPTS:
            with open(os.path.join(scripts, name), "w", encoding="utf-8") as script:
                script.write(source)
        rss = os.path.join(work, "rss")
        print(__doc__.split("\n\n")[1])
        print()
        print("%-36s %-8s %9s %9s %6s %15s %15s  %s" % ("command (peer)", "input", "ours MB/s", "peer MB/s", "ratio",
                                                         "ours MB (x)", "peer MB (x)", "output"))
        for title, answer, kind, peer, locale in ROWS:
            if args.only and not re.search(args.only, title):
                continue
            source = inputs[kind]
            name = os.path.basename(peer[0])
            if name == "sh":
                name = next(w for w in re.findall(r"[a-z]+", re.sub(r"'[^']*'", "", peer[2])) if w != "printf")
            unordered = title == "Shuffle Lines"
            size = os.path.getsize(source)
            ours_out = os.path.join(work, "ours.out")
            ours = [program, title, source, ours_out]
            if answer is not None:
                ours.append("--answer=" + answer)
            ours_env = dict(base_env, LANG="C.UTF-8", LC_ALL="C.UTF-8")
            peer_env = dict(base_env, LC_ALL=locale)
            our_runs, peer_runs = [], []
            failed = False
            for pair in range(args.pairs):
                sides = [("ours", ours, ours_env, our_runs), ("peer", peer, peer_env, peer_runs)]
                if pair % 2:
                    sides.reverse()
                for side, argv, env, runs in sides:
                    stdin = source if side == "peer" else os.devnull
                    if side == "ours":
                        # The peer's output is emptied by opening its standard
                        # output below; ours is emptied the same way, untimed.
                        open(ours_out, "wb").close()
                    seconds, kib, status = timed(argv, stdin, os.path.join(work, side + ".stdout"), env, rss)
                    # grep answers 1 when it selects nothing; only a crash or
                    # a usage error spoils a row.
                    failed = failed or (side == "ours" and status == 2) or status > 2
                    runs.append((seconds, kib))
            ours_rate = size / statistics.median(s for s, _ in our_runs) / 1e6
            peer_rate = size / statistics.median(s for s, _ in peer_runs) / 1e6
            ours_mb = megabytes(statistics.median(k for _, k in our_runs))
            peer_mb = megabytes(statistics.median(k for _, k in peer_runs))
            with open(ours_out, "rb") as ours_file, open(os.path.join(work, "peer.stdout"), "rb") as peer_file:
                output = difference(ours_file.read(), peer_file.read())
            if unordered and output.startswith("differs: same lines in another order"):
                output = "same lines (a shuffle: the order differs by design)"
            label = "%s (%s)" % (title, name)
            print("%-36s %-8s %9.1f %9.1f %6.2f %8.1f (%4.1f) %8.1f (%4.1f)  %s%s" % (
                label[:36], kind, ours_rate, peer_rate, ours_rate / peer_rate, ours_mb, ours_mb * 1e6 / size,
                peer_mb, peer_mb * 1e6 / size, output, "  FAILED" if failed else ""))
            sys.stdout.flush()


if __name__ == "__main__":
    main()

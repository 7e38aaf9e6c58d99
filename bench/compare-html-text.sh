#!/usr/bin/env bash
# HTML to text of the same 5 MB HTML page: ours (html_text_run, the off-screen
# web page of "Extract Text From HTML") beside Python's html.parser collecting
# the text of everything outside <script> and <style>. Both sides are timed
# as whole processes, five alternating pairs, best time each; MB/s is HTML
# bytes (10^6) per second. Ours also prints its in-process figures: the same
# page extracted three times in one process, the web engine already started
# (what a second run of the command in the application costs).
#
# Usage: bench/compare-html-text.sh [build folder]   (default: build/default)
set -euo pipefail

build=${1:-build/default}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
page=$work/page.html

# A page of articles: headings, paragraphs with inline markup and links,
# lists, tables, and some hidden parts, about 5 MB.
python3 - "$page" <<'PY'
import random, sys
random.seed(7)
words = ("the quick brown fox jumps over lazy dogs while seven wizards quietly judge "
         "boxing matches near the old harbour where ships unload grain and timber").split()
def sentence():
    n = random.randint(6, 18)
    s = " ".join(random.choice(words) for _ in range(n))
    return s[0].upper() + s[1:] + "."
parts = ["<!DOCTYPE html><html><head><meta charset=utf-8><title>Bench</title>",
         "<style>.gone{display:none}</style></head><body>"]
size = 0
article = 0
while size < 5_000_000:
    article += 1
    block = [f"<article><h2>Article {article}</h2>"]
    for _ in range(4):
        block.append("<p>" + " ".join(sentence() for _ in range(3)) +
                     f' See <a href="https://example.com/{article}">link {article}</a> and <b>bold</b>.</p>')
    block.append("<ul>" + "".join(f"<li>{sentence()}</li>" for _ in range(3)) + "</ul>")
    block.append("<table><tr><th>Key</th><th>Value</th></tr>" +
                 "".join(f"<tr><td>k{i}</td><td>{random.randint(0, 99999)}</td></tr>" for i in range(3)) +
                 "</table>")
    block.append(f'<p class="gone">hidden {article}</p><script>var x{article} = 1;</script></article>')
    text = "".join(block)
    parts.append(text)
    size += len(text.encode())
parts.append("</body></html>")
open(sys.argv[1], "w", encoding="utf-8").write("\n".join(parts))
PY

peer=(python3 -c '
import html.parser, sys
class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.out, self.skip = [], 0
    def handle_starttag(self, tag, attrs):
        if tag in ("script", "style"):
            self.skip += 1
    def handle_endtag(self, tag):
        if tag in ("script", "style") and self.skip:
            self.skip -= 1
    def handle_data(self, data):
        if not self.skip:
            self.out.append(data)
parser = Text()
parser.feed(open(sys.argv[1], encoding="utf-8").read())
parser.close()
sys.stdout.write("".join(parser.out))
' "$page")

millis() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

ours=999999
theirs=999999
for _ in 1 2 3 4 5; do
  t=$(millis "$build/bench/html_text_run" "$page" 1); ((t < ours)) && ours=$t
  t=$(millis "${peer[@]}"); ((t < theirs)) && theirs=$t
done
bytes=$(stat -c %s "$page")
rate() { python3 -c "print('%.2f' % ($bytes / 1e6 / ($1 / 1000)))"; }
printf '%-40s %12s %12s\n' "HTML to text, $((bytes / 1000000)) MB page, cold run" "ours" "html.parser"
printf '%-40s %9s ms %9s ms\n' "" "$ours" "$theirs"
printf '%-40s %7s MB/s %7s MB/s\n' "" "$(rate "$ours")" "$(rate "$theirs")"
echo "ours in one process (engine started):"
"$build/bench/html_text_run" "$page" 3 2>&1 >/dev/null | grep -E '^run [0-9]' | sed 's/^/  /'

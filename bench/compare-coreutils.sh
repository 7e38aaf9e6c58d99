#!/usr/bin/env bash
# Runs our commands and the closest coreutils/perl one-liner over the same
# 10 MB, 200 000-line text and prints both throughputs side by side:
#   command  ours MB/s  coreutils MB/s
# Ours is the benchmark program's figure for the command (Google Benchmark's
# bytes_per_second); theirs is the best of three timed runs of the one-liner,
# reading the text from a file and writing to /dev/null, in the C locale. MB is
# 10^6 bytes of UTF-8 on both sides.
#
# Usage: bench/compare-coreutils.sh [build folder]   (default: build/default)
set -euo pipefail

build=${1:-build/default}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

row() { printf '%-34s %10s %15s\n' "$1" "$2" "$3"; }

# ours PROGRAM BENCHMARK: MB/s of one benchmark of PROGRAM.
ours() {
  "$1" --benchmark_filter="^$2(/real_time)?\$" --benchmark_format=json 2>/dev/null |
    python3 -c 'import json, sys
runs = json.load(sys.stdin)["benchmarks"]
print("%.1f" % (runs[0]["bytes_per_second"] / 1e6) if runs else "-")'
}

# theirs INPUT COMMAND...: MB/s of COMMAND reading INPUT, best of three runs.
theirs() {
  local input=$1 best=0
  shift
  local bytes
  bytes=$(stat -c %s "$input")
  for _ in 1 2 3; do
    local start end
    start=$(date +%s%N)
    LC_ALL=C "$@" <"$input" >/dev/null
    end=$(date +%s%N)
    best=$(python3 -c "print(max($best, $bytes * 1000 / max($end - $start, 1)))")
  done
  printf '%.1f' "$best"
}

# compare INPUT TITLE PROGRAM BENCHMARK COMMAND...: one row, ours from
# BENCHMARK of PROGRAM, theirs from COMMAND reading INPUT.
compare() {
  local input=$1 title=$2 program=$3 benchmark=$4
  shift 4
  row "$title" "$(ours "$program" "$benchmark")" "$(theirs "$input" "$@")"
}

row "command" "ours MB/s" "coreutils MB/s"

# ---- Trimming, case, escaping, character classes and system tools ----------
textfilter=$build/bench/text_filter_commands_bench
textfilter_input=$work/text-filter.txt

# compare_textfilter TITLE BENCHMARK COMMAND...
compare_textfilter() {
  local title=$1
  shift
  compare "$textfilter_input" "$title" "$textfilter" "$@"
}

trim_whitespace_per_line() {
  compare_textfilter "Trim Whitespace Per Line" TrimWhitespacePerLine sed 's/^[[:blank:]]*//; s/[[:blank:]]*$//'
}
trim_leading_whitespace_per_line() {
  compare_textfilter "Trim Leading Whitespace Per Line" TrimLeadingWhitespacePerLine sed 's/^[[:blank:]]*//'
}
trim_trailing_whitespace_per_line() {
  compare_textfilter "Trim Trailing Whitespace Per Line" TrimTrailingWhitespacePerLine sed 's/[[:blank:]]*$//'
}
trim_characters_per_line() {
  compare_textfilter "Trim Characters Per Line" TrimCharactersPerLine sed 's/^[\t .]*//; s/[\t .]*$//'
}
convert_to_lowercase() { compare_textfilter "Convert to Lowercase" Lowercase tr '[:upper:]' '[:lower:]'; }
convert_to_uppercase() { compare_textfilter "Convert to Uppercase" Uppercase tr '[:lower:]' '[:upper:]'; }
escape_string() {
  compare_textfilter "Escape String" EscapeString sed -e 's/\\/\\\\/g' -e 's/"/\\"/g' -e "s/'/\\\\'/g"
}
strip_slashes() { compare_textfilter "Strip Slashes" StripSlashes sed 's/\\\(\\\?\)/\1/g'; }
keep_ascii() { compare_textfilter "Keep ASCII Characters" KeepAscii tr -cd '\000-\177'; }
keep_non_ascii() { compare_textfilter "Keep Non-ASCII Characters" KeepNonAscii tr -d '\000-\177'; }
keep_letters() { compare_textfilter "Keep Letters" KeepLetters tr -cd '[:alpha:]'; }
remove_letters() { compare_textfilter "Remove Letters" RemoveLetters tr -d '[:alpha:]'; }
keep_digits() { compare_textfilter "Keep Digits" KeepDigits tr -cd '0-9'; }
remove_digits() { compare_textfilter "Remove Digits" RemoveDigits tr -d '0-9'; }
keep_punctuation() { compare_textfilter "Keep Punctuation" KeepPunctuation tr -cd '[:punct:]'; }
remove_punctuation() { compare_textfilter "Remove Punctuation" RemovePunctuation tr -d '[:punct:]'; }
remove_whitespace() { compare_textfilter "Remove Whitespace" RemoveWhitespace tr -d ' \t'; }
remove_newlines() { compare_textfilter "Remove Newlines" RemoveNewlines tr -d '\n\r'; }
remove_whitespace_newlines() {
  compare_textfilter "Remove Whitespace and Newlines" RemoveWhitespaceNewlines tr -d '[:space:]'
}
keep_numbers() { compare_textfilter "Keep Only Numbers" KeepNumbers tr -cd '0-9.\- \t\n\r'; }
remove_consecutive_whitespace() {
  compare_textfilter "Remove Consecutive Whitespace" RemoveConsecutiveWhitespace tr -s '[:space:]'
}
slugify() {
  compare_textfilter "Slugify" Slugify sh -c "tr '[:upper:]' '[:lower:]' | tr -d '[:punct:]\\200-\\377' | tr -s '[:space:]' '-'"
}
rot13() { compare_textfilter "ROT13 (through the runner)" ROT13 tr 'A-Za-z' 'N-ZA-Mn-za-m'; }
tabs_to_spaces() { compare_textfilter "Tabs to Spaces (through the runner)" TabsToSpaces expand -t4; }
spaces_to_tabs() { compare_textfilter "Spaces to Tabs (through the runner)" SpacesToTabs unexpand -t4; }
sha256() { compare_textfilter "SHA256 (through the runner)" SHA256 shasum --algorithm 256; }

if [ -x "$textfilter" ]; then
  "$textfilter" --write-input="$textfilter_input"
  trim_whitespace_per_line
  trim_leading_whitespace_per_line
  trim_trailing_whitespace_per_line
  trim_characters_per_line
  convert_to_lowercase
  convert_to_uppercase
  escape_string
  strip_slashes
  keep_ascii
  keep_non_ascii
  keep_letters
  remove_letters
  keep_digits
  remove_digits
  keep_punctuation
  remove_punctuation
  remove_whitespace
  remove_newlines
  remove_whitespace_newlines
  keep_numbers
  remove_consecutive_whitespace
  slugify
  rot13
  tabs_to_spaces
  spaces_to_tabs
  sha256
else
  echo "skipped: $textfilter is not built" >&2
fi

# ---- Sorting, filtering, reversing, shuffling, wrapping and numbering lines ---
# All run on the text of bench/LineCorpus.h. Where the tools differ from the
# commands: "sort -u" sorts while Remove Duplicates keeps the input order; rev
# needs a UTF-8 locale for the accented words (in C it stops at the first one)
# and reverses code points where Reverse Characters reverses whole characters.
lines_input=$work/lines.txt
sortbench=$build/bench/sort_commands_bench
filterbench=$build/bench/line_filter_commands_bench
reversebench=$build/bench/reverse_shuffle_commands_bench
wrapbench=$build/bench/wrap_commands_bench
numberbench=$build/bench/line_number_commands_bench

# compare_lines TITLE PROGRAM BENCHMARK COMMAND...
compare_lines() { compare "$lines_input" "$@"; }

sort_ascending() { compare_lines "Sort Ascending (sort)" "$sortbench" SortAscending sort; }
sort_descending() { compare_lines "Sort Descending (sort -r)" "$sortbench" SortDescending sort -r; }
sort_numerically() {
  compare_lines "Sort Ascending Numerically (sort -n)" "$sortbench" SortAscendingNumerically sort -n
}
remove_duplicates() { compare_lines "Remove Duplicates (sort -u)" "$sortbench" RemoveDuplicates sort -u; }
reverse_lines() { compare_lines "Reverse Lines (tac)" "$reversebench" ReverseLines tac; }
reverse_characters() {
  compare_lines "Reverse Characters (rev)" "$reversebench" ReverseCharacters env LC_ALL=C.UTF-8 rev
}
shuffle_lines() { compare_lines "Shuffle Lines (shuf)" "$reversebench" ShuffleLines shuf; }
prepend_lines() { compare_lines "Prepend Lines With... (sed)" "$reversebench" PrependLinesWith sed 's/^/> /'; }
add_line_numbers() {
  compare_lines "Add Line Numbers (nl -ba)" "$numberbench" AddLineNumbers nl -ba -w1 -s' '
}
word_wrap() { compare_lines "Word Wrap (fold -s)" "$wrapbench" WordWrap fold -s -w80; }
character_wrap() { compare_lines "Character Wrap (fold)" "$wrapbench" CharacterWrap fold -w80; }
remove_lines_containing() {
  compare_lines "Remove Lines Containing... (grep -v)" "$filterbench" RemoveLinesContaining grep -v fox
}
keep_lines_containing() {
  compare_lines "Keep Lines Containing... (grep)" "$filterbench" KeepLinesContaining grep fox
}
remove_blank_lines() {
  compare_lines "Remove Blank Lines (grep -v)" "$filterbench" RemoveBlankLines grep -v '^[[:blank:]]*$'
}

if [ -x "$sortbench" ] && [ -x "$filterbench" ] && [ -x "$reversebench" ] && [ -x "$wrapbench" ] &&
  [ -x "$numberbench" ]; then
  "$sortbench" --write-input="$lines_input"
  sort_ascending
  sort_descending
  sort_numerically
  remove_duplicates
  reverse_lines
  reverse_characters
  shuffle_lines
  prepend_lines
  add_line_numbers
  word_wrap
  character_wrap
  remove_lines_containing
  keep_lines_containing
  remove_blank_lines
else
  echo "skipped: the line command benchmarks are not built in $build" >&2
fi

# ---- Encoding, JSON, encryption, extraction and number commands -------------
# All run on the text of bench/ProseCorpus.h (prose with numbers, links,
# addresses and dates mixed in). Decoding is timed on the encoded text and both
# sides are counted per byte of the decoded text. The one-liners only
# approximate the commands: the grep patterns are far simpler than the
# detectors, and perl's JSON::PP stands in for a JSON reformatter.
prose_input=$work/prose.txt
encodingbench=$build/bench/encoding_commands_bench
jsonbench=$build/bench/json_commands_bench
aesbench=$build/bench/aes_commands_bench
extractionbench=$build/bench/extraction_commands_bench
numbersbench=$build/bench/number_commands_bench

# GNU grep stops at the first match when its output is /dev/null, so it
# writes into a pipe here; openssl's warning about its key derivation is dropped.
through_pipe() { "$@" | cat; }
quietly() { "$@" 2>/dev/null; }

# compare_prose TITLE PROGRAM BENCHMARK COMMAND...
compare_prose() { compare "$prose_input" "$@"; }

# compare_decoding TITLE PROGRAM BENCHMARK ENCODED COMMAND...: theirs scaled
# from encoded to decoded bytes.
compare_decoding() {
  local title=$1 program=$2 benchmark=$3 encoded=$4
  shift 4
  local rate
  rate=$(theirs "$encoded" "$@")
  row "$title" "$(ours "$program" "$benchmark")" \
    "$(python3 -c "print('%.1f' % ($rate * $(stat -c %s "$prose_input") / $(stat -c %s "$encoded")))")"
}

base64_encode() { compare_prose "Base64 Encode (base64 -w0)" "$encodingbench" Base64Encode base64 -w0; }
base64_decode() {
  base64 -w0 <"$prose_input" >"$work/prose.b64"
  compare_decoding "Base64 Decode (base64 -d)" "$encodingbench" Base64Decode "$work/prose.b64" base64 -d
}
json_sort_keys() {
  python3 -c 'import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
json.dump([{"n": i, "text": t} for i, t in enumerate(lines)], open(sys.argv[2], "w"))' \
    "$prose_input" "$work/prose.json"
  row "JSON Sort Keys (perl JSON::PP)" "$(ours "$jsonbench" JSONSortKeys)" \
    "$(theirs "$work/prose.json" perl -MJSON::PP -0777 -ne \
      'print JSON::PP->new->canonical->pretty->encode(JSON::PP::decode_json($_))')"
}
encrypt_aes() {
  (umask 077 && printf 'pw' >"$work/password")
  compare_prose "Encrypt (openssl enc)" "$aesbench" EncryptAES \
    quietly openssl enc -aes-128-cbc -base64 -pass "file:$work/password"
}
decrypt_aes() {
  openssl enc -aes-128-cbc -base64 -pass "file:$work/password" <"$prose_input" >"$work/prose.aes" 2>/dev/null
  compare_decoding "Decrypt (openssl enc -d)" "$aesbench" DecryptAES "$work/prose.aes" \
    quietly openssl enc -d -aes-128-cbc -base64 -pass "file:$work/password"
}
keep_emails() {
  compare_prose "Keep Only Email Addresses (grep -o)" "$extractionbench" KeepEmails \
    through_pipe grep -oiE '[a-z0-9._%+-]+@[a-z0-9.-]+\.[a-z]{2,}'
}
keep_urls() {
  compare_prose "Keep Only URLs (grep -o)" "$extractionbench" KeepURLs \
    through_pipe grep -oE '(https?://|www\.)[^ <>"]+|[a-z0-9.-]+\.(com|org|net|io)(/[^ ]*)?'
}
add_numbers() {
  compare_prose "Add Numbers (perl)" "$numbersbench" AddNumbers \
    perl -ne '$s += $_ for /[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/g; END { print "$s\n" }'
}

if [ -x "$encodingbench" ] && [ -x "$jsonbench" ] && [ -x "$aesbench" ] && [ -x "$extractionbench" ] &&
  [ -x "$numbersbench" ]; then
  "$encodingbench" --write-input="$prose_input"
  base64_encode
  base64_decode
  json_sort_keys
  encrypt_aes
  decrypt_aes
  keep_emails
  keep_urls
  add_numbers
else
  echo "skipped: the encoding, extraction and number benchmarks are not built in $build" >&2
fi

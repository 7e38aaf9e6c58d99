#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>

#include "Platform/Text/CharacterSet.h"

// Small, stateless helpers on strings, URLs and time intervals that the
// commands share, so every command counts characters, splits lines and wraps
// text the same way. A "character" is a user-perceived character (an extended
// grapheme cluster); counts, offsets and widths are in characters unless a
// scalar is named. Everything runs on the caller's thread except fetchData.
namespace scrivloom {

// ---- Characters and sets ----------------------------------------------------

// True when every scalar of `text` is in `set` (true for an empty text).
bool containsOnly(QStringView text, const platform::CharacterSet& set);
// The characters of `text`, in order, made only of scalars in `set`.
QString keepingCharacters(QStringView text, const platform::CharacterSet& set);
// The characters of `text`, in order, that have a scalar outside `set`.
QString removingCharacters(QStringView text, const platform::CharacterSet& set);

// True when the characters of `needle` occur in `text` in the same order, not
// necessarily next to each other. Case-sensitive; characters compare under
// canonical equivalence. An empty needle is always contained.
bool containsInOrder(QStringView text, QStringView needle);

// The first scalar of `text`, or nothing for an empty text.
std::optional<char32_t> firstScalarValue(QStringView text);
// The last character of `text`, or nothing for an empty text.
std::optional<QString> lastCharacter(QStringView text);
// `text` without its last `count` characters; empty when it has `count` or
// fewer. A negative count is a programming error and ends the process.
QString droppingLastCharacters(QStringView text, qsizetype count);

// `text` with its first character after any leading whitespace and newlines
// uppercased (full case mapping, so it may become several characters).
QString capitalizingFirstLetter(QStringView text);

// ---- Numbers ----------------------------------------------------------------

// A whole number written in the current locale's decimal form ("1,234",
// "12.00"); nothing for text that is not one number, for a number with a
// fractional part, and for one outside the 64-bit range.
std::optional<std::int64_t> integerValue(QStringView text);
// A number written as a currency amount in the current locale's form, or else
// as a plain number; whitespace and newlines around it are ignored. Nothing
// when the text is neither.
std::optional<double> numberValue(QStringView text);

// "MCMXCIV" for 1994: the largest numerals first, subtractive pairs included,
// thousands repeated ("MMMM" for 4000). Empty for 0 and for negative numbers.
QString romanNumeral(std::int64_t value);

// The time of day `seconds` after 1970-01-01 00:00 UTC as "HH:mm:ss", or
// "HH:mm:ss.SSS" with milliseconds (truncated, not rounded). Hours wrap after a
// day. Not-a-number and infinite values read as 0.
QString hmsString(double seconds, bool withMilliseconds);

// ---- Words, statistics and wrapping -----------------------------------------

// The number of non-empty pieces of `text` split at whitespace and newlines.
qsizetype wordCount(QStringView text);

// The figures the statistics panel shows.
struct TextStatistics {
    qsizetype characters = 0;
    // Characters left once every whitespace and newline is removed.
    qsizetype nonWhitespaceCharacters = 0;
    qsizetype words = 0;
    // Sentence units (ICU sentence breaks on the uppercased text).
    qsizetype sentences = 0;
    // Pieces split at every newline character: "" has 1, "\r\n" has 3.
    qsizetype lines = 0;
    // Seconds at 238 words a minute.
    double averageReadingTime = 0;
    // Seconds at 125 words a minute.
    double readingAloudTime = 0;
    bool operator==(const TextStatistics&) const = default;
};
TextStatistics textStatistics(QStringView text);

// Greedy word wrap at `width` characters (a width below 1 counts as 1). Lines
// ended by a line break of the input keep their spaces; lines ended by a wrap,
// and the last line, lose the whitespace at both ends. A word longer than the
// width is cut into pieces of `width` characters. A line broken at a space
// hands that space on to the start of its continuation.
QString wordWrapped(QStringView text, int width);
// The same wrap with every character taken by the general rules, one at a
// time; wordWrapped takes most lines a run at a time and must answer
// exactly what this answers.
QString wordWrappedByCharacters(QStringView text, int width);

// Inserts "\n" after every `every` characters (a count below 1 counts as 1),
// line breaks of the input included in the count; a text whose length is a
// multiple of the count ends with "\n".
QString characterWrapped(QStringView text, int every);

// ---- Lines ------------------------------------------------------------------

// A range of characters.
struct CharacterRange {
    qsizetype location = 0;
    qsizetype length = 0;
    bool operator==(const CharacterRange&) const = default;
};

// The line around the character at `offset`: from just after the nearest line
// break before it (or the start) up to, not including, the first line break at
// or after it (or the end). A carriage return followed by a line feed is one
// line break. An offset at or past the end gives the last line; a negative
// offset counts as 0.
CharacterRange lineRange(QStringView text, qsizetype offset);

// ---- Files and URLs ---------------------------------------------------------

// True when the extension of the URL's path names an image type (by the
// shared MIME database); false for an extension with no known type.
bool isImage(const QUrl& url);
// True when the extension names a video, audio or other audio-visual type.
bool isAudioVisual(const QUrl& url);

// Reads the whole resource at `url` (a local file or an HTTP(S) address) on a
// global queue and calls `completion` once, on that global queue (not the
// main queue), with the bytes, or with nothing when reading fails.
void fetchData(const QUrl& url, std::function<void(std::optional<QByteArray>)> completion);

}  // namespace scrivloom

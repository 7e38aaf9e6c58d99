#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "Platform/Text/CharacterSet.h"

// Small, stateless helpers on the characters and lines of a string that the
// commands share, so every command counts characters and finds lines the same
// way. A "character" is a user-perceived character (an extended grapheme
// cluster); counts and offsets are in characters unless a scalar is named.
// Everything runs on the caller's thread.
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

}  // namespace scrivloom

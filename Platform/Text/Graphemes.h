#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

namespace platform {

// User-perceived characters (extended grapheme clusters, ICU's rules).

// Number of characters of `text`.
qsizetype graphemeCount(QStringView text);

// UTF-16 offsets of every character start, followed by text.size(): a text of
// n characters gives n + 1 offsets (an empty text gives {0}).
std::vector<qsizetype> graphemeBoundaries(QStringView text);

// The characters of `text`, in order.
QStringList graphemes(QStringView text);

// Calls `visit` with each character in order until it returns false.
void forEachGrapheme(QStringView text, const std::function<bool(QStringView character)>& visit);

// The first `count` characters (the whole text when it has fewer).
QString leftGraphemes(QStringView text, qsizetype count);

// The text without its last `count` characters; empty when it has `count` or fewer.
QString droppingLastGraphemes(QStringView text, qsizetype count);

// The first scalar of `text`, or 0xFFFFFFFF for an empty text.
char32_t firstScalar(QStringView text);

}  // namespace platform

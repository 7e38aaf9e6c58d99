/*
 * Formats caret and selection places as "Line: L:C" text and counts columns in grapheme clusters
 * through the platform's Graphemes helper.
 */
#include "Application/Editor/CursorStatus.h"

#include "Platform/Text/Graphemes.h"

namespace scrivloom {
namespace {

QString placeText(const TextPlace& place) {
    return QString::number(place.line) + u':' + QString::number(place.column);
}

}  // namespace

qsizetype columnAt(QStringView line, qsizetype offset) {
    // An offset of 0 or less is column 1, with nothing counted.
    if (offset <= 0) {
        return 1;
    }
    return platform::graphemeCount(line.left(offset)) + 1;
}

QString cursorStatus(TextPlace start, std::optional<TextPlace> end) {
    QString status = QStringLiteral("Line: ") + placeText(start);
    if (end) {
        status += QStringLiteral(" → ") + placeText(*end);
    }
    return status;
}

}  // namespace scrivloom

/*
 * Pure line and mark edits on a plain string: lineStart and lineEnd find the line around a UTF-16
 * offset, and indentLine, outdentLine and wrapSelection answer a replacement relative to the text
 * they are given.
 */
#include "Application/Editor/LineEdits.h"

#include <algorithm>
#include <array>

#include "Platform/Text/Lines.h"

namespace scrivloom {
namespace {

// The UTF-16 offset where the line that holds `offset` starts. An offset
// between the two halves of "\r\n" belongs to the line the pair ends.
qsizetype lineStart(QStringView text, qsizetype offset) {
    qsizetype start = std::clamp<qsizetype>(offset, 0, text.size());
    // Example: in "ab\r\ncd", offset 3 falls between \r and \n. Stepping back to 2 makes the scan
    // below test "b" and answer 0; without the step back, the \r before 3 would stop the scan at
    // 3.
    if (start > 0 && start < text.size() && text[start - 1] == u'\r' && text[start] == u'\n') {
        --start;
    }
    while (start > 0 && !platform::isNewlineScalar(text[start - 1].unicode())) {
        --start;
    }
    return start;
}

qsizetype lineEnd(QStringView text, qsizetype start) {
    qsizetype end = start;
    while (end < text.size() && !platform::isNewlineScalar(text[end].unicode())) {
        ++end;
    }
    return end;
}

}  // namespace

TextEdit indentLine(QStringView text, qsizetype offset, IndentStyle style) {
    const qsizetype start = lineStart(text, offset);
    switch (style) {
        case IndentStyle::BulletItem:
            return {start, 0, QStringLiteral("    * ")};
        case IndentStyle::DashItem:
            return {start, 0, QStringLiteral("    - ")};
        case IndentStyle::Spaces:
            break;
    }
    return {start, 0, QStringLiteral("    ")};
}

std::optional<TextEdit> outdentLine(QStringView text, qsizetype offset) {
    // Longer runs of spaces come first, so six leading spaces lose four. Only one prefix goes per
    // call, so "    * x" loses its spaces and keeps "* ".
    static const std::array<QStringView, 6> kPrefixes = {u"    ", u"   ", u"  ", u" ", u"-", u"*"};
    const qsizetype start = lineStart(text, offset);
    const QStringView line = text.mid(start, lineEnd(text, start) - start);
    for (const QStringView prefix : kPrefixes) {
        if (line.startsWith(prefix)) {
            return TextEdit{start, prefix.size(), QString()};
        }
    }
    return std::nullopt;
}

MarkEdit wrapSelection(qsizetype location, qsizetype length, QStringView selected, QStringView marker) {
    if (length == 0) {
        return {{location, 0, marker.toString().repeated(2)}, location + marker.size()};
    }
    QString wrapped = marker.toString();
    wrapped.append(selected).append(marker);
    // Example: location 10, selection "word", marker "**" gives "**word**" of 8 units, so the
    // caret lands at 18.
    const qsizetype caret = location + wrapped.size();
    return {{location, length, std::move(wrapped)}, caret};
}

}  // namespace scrivloom

/*
 * Trims runs of set members from either or both ends of a UTF-16 view, decoding each valid
 * surrogate pair as one scalar and testing a lone surrogate as itself. The leading run is measured
 * first and the trailing scan stops at its end, so the two runs never overlap. The copying variant
 * slices the same view and turns it into a string.
 */
#include "Platform/Text/Trimming.h"

namespace platform {

namespace {

// The UTF-16 length of the leading run of members.
qsizetype leadingRun(QStringView text, const CharacterSet& set) {
    qsizetype start = 0;
    while (start < text.size()) {
        const bool pair =
            start + 1 < text.size() && text[start].isHighSurrogate() && text[start + 1].isLowSurrogate();
        const char32_t scalar =
            pair ? QChar::surrogateToUcs4(text[start], text[start + 1]) : text[start].unicode();
        if (!set.contains(scalar)) {
            break;
        }
        start += pair ? 2 : 1;
    }
    return start;
}

// Where the trailing run of members starts, never before `floor`.
qsizetype trailingRunStart(QStringView text, const CharacterSet& set, qsizetype floor) {
    qsizetype end = text.size();
    while (end > floor) {
        // A low surrogate with a high one before it, both at or past floor, is decoded as one
        // scalar; a trailing U+1F600 in the set moves the end back by two units.
        const bool pair =
            end - 2 >= floor && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate();
        const char32_t scalar =
            pair ? QChar::surrogateToUcs4(text[end - 2], text[end - 1]) : text[end - 1].unicode();
        if (!set.contains(scalar)) {
            break;
        }
        end -= pair ? 2 : 1;
    }
    return end;
}

}  // namespace

QStringView trimmedCharacters(QStringView text, const CharacterSet& set, TrimmedEnds ends) {
    const qsizetype start = ends == TrimmedEnds::Trailing ? 0 : leadingRun(text, set);
    const qsizetype end = ends == TrimmedEnds::Leading ? text.size() : trailingRunStart(text, set, start);
    return text.sliced(start, end - start);
}

QString trimmingCharacters(QStringView text, const CharacterSet& set, TrimmedEnds ends) {
    return trimmedCharacters(text, set, ends).toString();
}

}  // namespace platform

#include "Platform/Text/Lines.h"

#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/Trimming.h"

namespace platform {

namespace {

// Splits at every code unit for which `isBreak` holds. Every member of the
// newline and whitespace sets lies in the BMP, so testing code units finds
// exactly the scalars of those sets (surrogates belong to neither).
template <typename IsBreak>
QStringList splitAt(const QString& text, IsBreak&& isBreak) {
    QStringList pieces;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (isBreak(text[i].unicode())) {
            pieces.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(text.sliced(start));
    return pieces;
}

}  // namespace

QStringList splitAtNewlines(const QString& text) {
    return splitAt(text, [](char16_t unit) { return isNewlineScalar(unit); });
}

QStringList splitAtWhitespaceAndNewlines(const QString& text) {
    const CharacterSet& separators = CharacterSet::whitespacesAndNewlines();
    return splitAt(text, [&](char16_t unit) { return separators.contains(unit); });
}

QString joinLines(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

QString trimmingWhitespace(QStringView text) {
    return trimmingCharacters(text, CharacterSet::whitespaces());
}

QString trimmingWhitespaceAndNewlines(QStringView text) {
    return trimmingCharacters(text, CharacterSet::whitespacesAndNewlines());
}

}  // namespace platform

/*
 * Cuts a note into paragraphs by scanning for break characters; each piece keeps its own break, so
 * joining the pieces gives back the text.
 */
#include "Application/Shell/ParagraphRearranging.h"

#include <QString>

namespace scrivloom {

QStringList splitParagraphs(const QString& text) {
    QStringList paragraphs;
    qsizetype start = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text[index];
        const bool carriageReturn = character == QLatin1Char('\r');
        if (character != QLatin1Char('\n') && !carriageReturn && character != QChar(0x2029) &&
            character != QChar(0x0085)) {
            continue;
        }
        // A CR followed by LF is one break: the index moves onto the LF, so "a\r\nb" gives "a\r\n"
        // and "b".
        if (carriageReturn && index + 1 < text.size() && text[index + 1] == QLatin1Char('\n')) {
            ++index;
        }
        paragraphs.append(text.mid(start, index + 1 - start));
        start = index + 1;
    }
    if (start < text.size()) {
        paragraphs.append(text.mid(start));
    }
    return paragraphs;
}

}  // namespace scrivloom

/*
 * Puts the clipboard text before or after every line of a text. It splits the text at each newline
 * unit and rebuilds it with line feeds. ZPasteAroundLines keeps the clipboard and the side from
 * construction and applies them to the command's text when it runs.
 */
#include "Application/Commands/PasteAroundLines.h"

#include <utility>

#include "Application/Commands/Completing.h"

namespace scrivloom {

namespace {

// Each of these units ends a line on its own: LF, VT, FF, CR (0x0A–0x0D), NEL, LS and PS. A "\r\n"
// pair is not treated as one break.
bool isNewline(QChar character) {
    const char16_t unit = character.unicode();
    return (unit >= 0x000A && unit <= 0x000D) || unit == 0x0085 || unit == 0x2028 || unit == 0x2029;
}

}  // namespace

QString pastingAroundLines(const QString& text, const QString& clipboard, LinePlace place) {
    QString result;
    qsizetype lineStart = 0;
    // Each line gets the clipboard on the chosen side and then a line feed, whatever break it had
    // in the input.
    const auto appendLine = [&](qsizetype end) {
        const QStringView line = QStringView(text).mid(lineStart, end - lineStart);
        if (place == LinePlace::After) {
            result += line;
            result += clipboard;
        } else {
            result += clipboard;
            result += line;
        }
        result += u'\n';
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNewline(text[i])) {
            appendLine(i);
            lineStart = i + 1;
        }
    }
    // The last line runs from the final break to the end and may be empty. For example, "a\n" with
    // clipboard "X" after gives "aX\nX".
    appendLine(text.size());
    // This drops the feed added after the last line, so the result never ends with a break it did
    // not need.
    result.chop(1);
    return result;
}

ZPasteAroundLines::ZPasteAroundLines(QString clipboard, LinePlace place)
    : clipboard_(std::move(clipboard)), place_(place) {}

QString ZPasteAroundLines::name() const {
    return place_ == LinePlace::After ? QStringLiteral("Paste After Each Line")
                                      : QStringLiteral("Paste Before Each Line");
}

void ZPasteAroundLines::run(Completion completion) {
    willRun();
    complete(completion, pastingAroundLines(text, clipboard_, place_), true);
}

}  // namespace scrivloom

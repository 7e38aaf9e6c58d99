/*
 * Rewrites a text line by line with the tilde path functions and joins the rewritten lines with
 * line feeds, whatever line ends the text had.
 */
#include "Application/Pipelines/TildeCommands.h"

#include <functional>

#include "Application/Pipelines/TildePaths.h"
#include "Platform/Text/LineViews.h"

namespace scrivloom {

namespace {

QString rewritingLines(const QString& text, const std::function<QString(const QString& line)>& rewrite) {
    QString result;
    bool first = true;
    for (const QStringView line : platform::lineViews(text)) {
        // A line feed goes only between lines, so none is added after the last one.
        if (!first) {
            result += u'\n';
        }
        first = false;
        result += rewrite(line.toString());
    }
    return result;
}

}  // namespace

QString expandingTildeInLines(const QString& text) {
    // Only lines holding a "~" go to expandingTildeInPath; the rest are copied unchanged.
    return rewritingLines(
        text, [](const QString& line) { return line.contains(u'~') ? expandingTildeInPath(line) : line; });
}

QString abbreviatingTildeInLines(const QString& text) {
    return rewritingLines(text, abbreviatingWithTildeInPath);
}

}  // namespace scrivloom

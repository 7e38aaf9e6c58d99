#include "Application/Pipelines/TildeCommands.h"

#include <functional>

#include "Application/Commands/Completing.h"
#include "Application/Pipelines/TildePaths.h"
#include "Platform/Text/LineViews.h"

namespace scrivloom {

namespace {

QString rewritingLines(const QString& text, const std::function<QString(const QString& line)>& rewrite) {
    QString result;
    bool first = true;
    for (const QStringView line : platform::lineViews(text)) {
        if (!first) {
            result += u'\n';
        }
        first = false;
        result += rewrite(line.toString());
    }
    return result;
}

}  // namespace

QString ZExpandTilde::name() const {
    return QStringLiteral("Expand Tilde in File Paths");
}

void ZExpandTilde::run(Completion completion) {
    willRun();
    complete(completion,
             rewritingLines(
                 text,
                 [](const QString& line) { return line.contains(u'~') ? expandingTildeInPath(line) : line; }),
             true);
}

QString ZAbbreviateTilde::name() const {
    return QStringLiteral("Abbreviate File Paths with Tilde");
}

void ZAbbreviateTilde::run(Completion completion) {
    willRun();
    complete(completion, rewritingLines(text, abbreviatingWithTildeInPath), true);
}

}  // namespace scrivloom

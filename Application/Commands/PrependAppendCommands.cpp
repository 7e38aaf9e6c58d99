#include "Application/Commands/PrependAppendCommands.h"

#include <vector>

#include "Application/Commands/StoredAnswerPrompt.h"
#include "Platform/Text/LineViews.h"

namespace scrivloom {
namespace {

void promptAndAffix(const QString& input, const Command::Completion& completion, AffixPosition position) {
    const bool prepend = position == AffixPosition::Prepend;
    promptForStoredAnswer(
        input, completion,
        prepend ? QStringLiteral("Enter text to prepend:") : QStringLiteral("Enter text to append:"),
        prepend ? "defaultPrependText" : "defaultAppendText",
        [input, position](const QString& answer) { return affixingLines(input, answer, position); });
}

}  // namespace

QString affixingLines(const QString& text, const QString& affix, AffixPosition position) {
    const std::vector<QStringView> lines = platform::lineViews(text);
    QString result;
    result.reserve(text.size() + qsizetype(lines.size()) * (affix.size() + 1));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            result += u'\n';
        }
        if (position == AffixPosition::Prepend) {
            result += affix;
            result += lines[i];
        } else {
            result += lines[i];
            result += affix;
        }
    }
    return result;
}

QString ZPrependLinesWith::name() const {
    return QStringLiteral("Prepend Lines With...");
}

void ZPrependLinesWith::run(Completion completion) {
    willRun();
    promptAndAffix(text, completion, AffixPosition::Prepend);
}

QString ZAppendLinesWith::name() const {
    return QStringLiteral("Append Lines With...");
}

void ZAppendLinesWith::run(Completion completion) {
    willRun();
    promptAndAffix(text, completion, AffixPosition::Append);
}

}  // namespace scrivloom

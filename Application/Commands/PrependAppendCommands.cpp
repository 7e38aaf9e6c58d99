#include "Application/Commands/PrependAppendCommands.h"

#include <QStringList>

#include "Application/Commands/StoredAnswerPrompt.h"
#include "Platform/Text/Lines.h"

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
    QStringList lines = platform::splitAtNewlines(text);
    for (QString& line : lines) {
        line = position == AffixPosition::Prepend ? affix + line : line + affix;
    }
    return platform::joinLines(lines);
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

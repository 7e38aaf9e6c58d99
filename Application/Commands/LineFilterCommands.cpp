#include "Application/Commands/LineFilterCommands.h"

#include <vector>

#include "Application/Commands/Completing.h"
#include "Application/Commands/StoredAnswerPrompt.h"
#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/LineViews.h"

namespace scrivloom {
namespace {

// Both filters ask the same question and share the stored answer.
void promptAndFilter(const QString& input, const Command::Completion& completion, LineFilter filter) {
    promptForStoredAnswer(
        input, completion, QStringLiteral("Enter search text:"), "defaultKeepText",
        [input, filter](const QString& answer) { return filteringLinesContaining(input, answer, filter); });
}

}  // namespace

QString filteringLinesContaining(const QString& text, const QString& searchText, LineFilter filter) {
    const bool keepMatches = filter == LineFilter::Keep;
    const platform::CanonicalMatcher matcher(searchText);
    std::vector<QStringView> taken;
    for (const QStringView line : platform::lineViews(text)) {
        if (matcher.isFoundIn(line) == keepMatches) {
            taken.push_back(line);
        }
    }
    return platform::joinLineViews(taken);
}

QString removingBlankLines(const QString& text) {
    const platform::CharacterSet& blanks = platform::CharacterSet::whitespaces();
    QString result;
    result.reserve(text.size());
    for (const QStringView line : platform::lineViews(text)) {
        if (!blanks.containsAll(line)) {
            result += line;
            result += u'\n';
        }
    }
    return result;
}

QString ZKeepLinesContaining::name() const {
    return QStringLiteral("Keep Lines Containing...");
}

void ZKeepLinesContaining::run(Completion completion) {
    willRun();
    promptAndFilter(text, completion, LineFilter::Keep);
}

QString ZRemoveLinesContaining::name() const {
    return QStringLiteral("Remove Lines Containing...");
}

void ZRemoveLinesContaining::run(Completion completion) {
    willRun();
    promptAndFilter(text, completion, LineFilter::Remove);
}

QString ZRemoveBlankLines::name() const {
    return QStringLiteral("Remove Blank Lines");
}

void ZRemoveBlankLines::run(Completion completion) {
    willRun();
    complete(completion, removingBlankLines(text), true);
}

}  // namespace scrivloom

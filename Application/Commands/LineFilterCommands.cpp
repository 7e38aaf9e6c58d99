#include "Application/Commands/LineFilterCommands.h"

#include <algorithm>

#include "Application/Commands/Completing.h"
#include "Application/Commands/StoredAnswerPrompt.h"
#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/UninitializedText.h"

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
    // The kept lines and the breaks between them are never longer than the
    // text, so the result is made once; each line is searched and copied in
    // the one pass that finds it.
    QString result = platform::uninitializedText(text.size());
    QChar* const first = result.data();
    QChar* out = first;
    bool taken = false;
    platform::forEachLine(text, [&](QStringView line) {
        if (matcher.isFoundIn(line) == keepMatches) {
            if (taken) {
                *out++ = u'\n';
            }
            out = std::copy(line.begin(), line.end(), out);
            taken = true;
        }
    });
    result.truncate(out - first);
    return result;
}

QString removingBlankLines(const QString& text) {
    const platform::CharacterSet& blanks = platform::CharacterSet::whitespaces();
    QString result;
    // The last line gains a break it did not have.
    result.reserve(text.size() + 1);
    platform::forEachLine(text, [&](QStringView line) {
        if (!blanks.containsAll(line)) {
            result += line;
            result += u'\n';
        }
    });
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

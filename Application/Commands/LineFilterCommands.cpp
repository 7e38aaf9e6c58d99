#include "Application/Commands/LineFilterCommands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Application/Commands/Completing.h"
#include "Application/Commands/StoredAnswerPrompt.h"
#include "Platform/Foundation/ConcurrentPerform.h"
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

// A part of a long text filtered on one thread: about 2 MiB of it.
constexpr std::size_t kPartUnits = std::size_t(1) << 20;

// The lines of `text` that `keep` accepts, each followed by "\n" (the last one
// too), copied in the one pass that finds each line. A long text is filtered
// in parts on several threads, which share the first writing of the result's
// fresh memory, most of the cost: each part is written from the place of its
// first unit (its kept lines and their breaks never outgrow the part and its
// break; the last line's added break is what the one extra unit is for) and
// then moved down against the part before it.
template <typename Keep>
QString keptLinesEachEnded(const QString& text, const Keep& keep) {
    const qsizetype size = text.size();
    QString result = platform::uninitializedText(size + 1);
    QChar* const out = result.data();
    const std::vector<qsizetype> breaks =
        platform::partingLineBreaks(text, platform::Dispatch::concurrentParts(std::size_t(size), kPartUnits));
    const auto partStart = [&](std::size_t i) { return i == 0 ? 0 : breaks[i - 1] + 1; };
    std::vector<qsizetype> written(breaks.size() + 1);
    platform::Dispatch::concurrentPerform(written.size(), [&](std::size_t i) {
        const qsizetype start = partStart(i);
        const qsizetype end = i == breaks.size() ? size : breaks[i];
        QChar* const first = out + start;
        QChar* at = first;
        platform::forEachLine(QStringView(text).sliced(start, end - start), [&](QStringView line) {
            if (keep(line)) {
                at = std::copy(line.begin(), line.end(), at);
                *at++ = u'\n';
            }
        });
        written[i] = at - first;
    });
    qsizetype used = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        std::memmove(out + used, out + partStart(i), std::size_t(written[i]) * sizeof(QChar));
        used += written[i];
    }
    result.truncate(used);
    return result;
}

}  // namespace

QString filteringLinesContaining(const QString& text, const QString& searchText, LineFilter filter) {
    const bool keepMatches = filter == LineFilter::Keep;
    const platform::CanonicalMatcher matcher(searchText);
    QString result =
        keptLinesEachEnded(text, [&](QStringView line) { return matcher.isFoundIn(line) == keepMatches; });
    if (!result.isEmpty()) {
        result.chop(1);  // no break after the last line
    }
    return result;
}

QString removingBlankLines(const QString& text) {
    const platform::CharacterSet& blanks = platform::CharacterSet::whitespaces();
    // The last line gains a break it did not have.
    return keptLinesEachEnded(text, [&](QStringView line) { return !blanks.containsAll(line); });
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

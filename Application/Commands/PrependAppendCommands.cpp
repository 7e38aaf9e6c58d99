#include "Application/Commands/PrependAppendCommands.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "Application/Commands/Settings.h"
#include "Application/Commands/StoredAnswerPrompt.h"
#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/PartBounds.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {
namespace {

void promptAndAffix(Command& asking, const Command::Completion& completion, AffixPosition position) {
    const bool prepend = position == AffixPosition::Prepend;
    promptForStoredAnswer(
        asking, completion,
        prepend ? QStringLiteral("Enter text to prepend:") : QStringLiteral("Enter text to append:"),
        prepend ? settings::prependText() : settings::appendText(),
        [input = asking.text, position](const QString& answer) {
            return affixingLines(input, answer, position);
        });
}

// Writes the lines of `part` to `out`, each with `affix` before or after it,
// joined with "\n"; answers the end of what it wrote.
QChar* affixLinesInto(QStringView part, QStringView affix, AffixPosition position, QChar* out) {
    bool first = true;
    platform::forEachLine(part, [&](QStringView line) {
        if (!first) {
            *out++ = u'\n';
        }
        first = false;
        if (position == AffixPosition::Prepend) {
            out = std::copy(affix.begin(), affix.end(), out);
            out = std::copy(line.begin(), line.end(), out);
        } else {
            out = std::copy(line.begin(), line.end(), out);
            out = std::copy(affix.begin(), affix.end(), out);
        }
    });
    return out;
}

}  // namespace

QString affixingLines(const QString& text, const QString& affix, AffixPosition position) {
    // Every break becomes one "\n" and every line gains the affix, so the
    // result's length follows from the count of lines. A long text is cut
    // into parts at breaks: the parts count their lines at once, and then
    // each writes its lines to its own place of a result made at its exact
    // length, so the threads share the first writing of its fresh memory,
    // most of the cost.
    const qsizetype size = text.size();
    const std::vector<QStringView> textParts = platform::lineParts(text, platform::partsForText(size));
    const std::size_t parts = textParts.size();
    // Where each part's lines start in the result, once summed up; the break
    // that ends a part goes with it.
    std::vector<qsizetype> starts(parts + 1, 0);
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t i) {
        qsizetype lines = 0;
        platform::forEachLine(textParts[i], [&lines](QStringView) { ++lines; });
        starts[i + 1] = textParts[i].size() + lines * affix.size() + (i + 1 < parts ? 1 : 0);
    });
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    QString result = platform::uninitializedText(starts[parts]);
    QChar* const out = result.data();
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t i) {
        QChar* const end = affixLinesInto(textParts[i], affix, position, out + starts[i]);
        if (i + 1 < parts) {
            *end = u'\n';
        }
    });
    return result;
}

QString ZPrependLinesWith::name() const {
    return QStringLiteral("Prepend Lines With...");
}

void ZPrependLinesWith::run(Completion completion) {
    promptAndAffix(*this, completion, AffixPosition::Prepend);
}

QString ZAppendLinesWith::name() const {
    return QStringLiteral("Append Lines With...");
}

void ZAppendLinesWith::run(Completion completion) {
    promptAndAffix(*this, completion, AffixPosition::Append);
}

}  // namespace scrivloom

#include "Application/Transforms/CaseConversion.h"

#include <algorithm>
#include <vector>

#include "Application/Transforms/StringExtensions.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Sentences.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {

namespace {

// The root locale: these two never take a language's special rules (Turkish
// dotted i), so the same text always maps the same way.
constexpr const char* kRootLocale = "";

// The full uppercase mapping of `text`, and for each of its UTF-16 units (and
// its end) the offset in `text` of the scalar that unit came from.
struct Uppercased {
    QString text;
    std::vector<qsizetype> origins;
};

Uppercased uppercasedWithOrigins(const QString& text) {
    Uppercased result;
    result.text = platform::reservedText(text.size());
    result.origins.reserve(std::size_t(text.size()) + 1);
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar unit = text[i];
        if (unit.unicode() < 0x80) {
            result.text += unit.toUpper();
            result.origins.push_back(i);
            ++i;
            continue;
        }
        const qsizetype length =
            unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        // The root mapping has no context rules, so one scalar at a time
        // maps exactly as the whole text would.
        const QString mapped = platform::uppercased(QStringView(text).sliced(i, length), kRootLocale);
        result.text += mapped;
        result.origins.insert(result.origins.end(), std::size_t(mapped.size()), i);
        i += length;
    }
    result.origins.push_back(text.size());
    return result;
}

}  // namespace

QString convertingCase(const QString& text, LetterCase letterCase) {
    return letterCase == LetterCase::Lower ? platform::lowercased(text, kRootLocale)
                                           : platform::uppercased(text, kRootLocale);
}

QString titleCased(const QString& text) {
    return platform::capitalized(text);
}

QString capitalizingSentences(const QString& text) {
    const QString lowered = convertingCase(text, LetterCase::Lower);
    // Sentences are found in the uppercased text, where every sentence start
    // looks like one (in lowercase "world. next" reads as one sentence), and
    // their bounds are carried back through the origin of each uppercased unit,
    // since uppercasing can change the length ("ß" becomes "SS").
    const auto [uppercase, origins] = uppercasedWithOrigins(lowered);
    QString result = platform::reservedText(lowered.size());
    qsizetype done = 0;
    for (const auto& sentence : platform::sentenceRanges(uppercase)) {
        const qsizetype end = std::max(done, origins[std::size_t(sentence.end())]);
        // The whitespace before a sentence goes along with it, and
        // capitalizingFirstLetter() steps over it to the first letter.
        result += capitalizingFirstLetter(QStringView(lowered).sliced(done, end - done));
        done = end;
    }
    result += QStringView(lowered).sliced(done);
    return result;
}

}  // namespace scrivloom

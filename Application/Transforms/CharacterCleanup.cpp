#include "Application/Transforms/CharacterCleanup.h"

#include "Application/Transforms/AsciiFiltering.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/CharacterSetFilter.h"
#include "Platform/Text/CharacterWalk.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/NumberSymbols.h"

namespace scrivloom {

namespace {

// `spacing` is the whitespace-and-newline set, fetched once by the caller.
bool isWhitespaceCharacter(QStringView character, const platform::CharacterSet& spacing) {
    // A one-unit character is its own scalar; skipping the decoding keeps the
    // look-up inline for the ASCII most texts are made of.
    if (character.size() == 1) {
        return spacing.contains(character.front().unicode());
    }
    return spacing.contains(platform::firstScalar(character));
}

}  // namespace

QString keepingNumbers(const QString& text) {
    const QString separator = platform::decimalSeparator();
    const auto allowed = platform::CharacterSet::fromCharacters(
        QStringLiteral("0123456789-") + (separator.isEmpty() ? QStringLiteral(".") : separator));
    const auto& spacing = platform::CharacterSet::whitespacesAndNewlines();
    return platform::keepingCharactersWhere(text, [&](QStringView character) {
        return allowed.containsAll(character) || spacing.containsAll(character);
    });
}

QString removingConsecutiveWhitespace(const QString& text) {
    return platform::keepingFirstOfRuns(text, platform::CharacterSet::whitespacesAndNewlines());
}

QString slugified(const QString& text) {
    const QString words = platform::trimmingWhitespaceAndNewlines(platform::lowercased(text, ""));
    const auto& punctuation = platform::CharacterSet::punctuationCharacters();
    const auto& spacing = platform::CharacterSet::whitespacesAndNewlines();
    QString slug;
    slug.reserve(words.size());
    // Neighbouring characters that go in as they are, copied as one run.
    qsizetype runStart = 0;
    qsizetype runEnd = 0;
    const auto flushRun = [&] {
        slug.append(QStringView(words).sliced(runStart, runEnd - runStart));
        runStart = runEnd;
    };
    // Skipped characters leave the flag alone, so "a & b" gives one separator.
    bool lastWasWhitespace = false;
    platform::walkCharacters(words, [&](qsizetype start, qsizetype end) {
        const QStringView character = QStringView(words).sliced(start, end - start);
        // An ASCII character is one ASCII unit or CR LF, so its first unit is its first scalar.
        if (!isAsciiCharacter(character) || punctuation.contains(character.front().unicode())) {
            return true;
        }
        if (isWhitespaceCharacter(character, spacing)) {
            if (!lastWasWhitespace) {
                flushRun();
                slug += u'-';
            }
            lastWasWhitespace = true;
        } else {
            if (start != runEnd) {
                flushRun();
                runStart = start;
            }
            runEnd = end;
            lastWasWhitespace = false;
        }
        return true;
    });
    flushRun();
    return slug;
}

}  // namespace scrivloom

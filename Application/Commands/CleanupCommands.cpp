/*
 * Holds three cleanup filters: keeping only number characters, collapsing runs of whitespace, and
 * turning text into a lower-case, hyphen-joined slug. Each works by walking the text character by
 * character with a predicate or callback. Each command runs it directly and completes with
 * success.
 */
#include "Application/Commands/CleanupCommands.h"

#include "Application/Commands/AsciiFilterCommands.h"
#include "Application/Commands/Completing.h"
#include "Application/Commands/StringExtensions.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/CharacterWalk.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/NumberSymbols.h"

namespace scrivloom {

namespace {

// Only the first scalar is tested, so a space carrying a combining mark still counts as
// whitespace. The filters in this file that use it rely on that looser test.
bool isWhitespaceCharacter(QStringView character) {
    const auto& spacing = platform::CharacterSet::whitespacesAndNewlines();
    // A one-unit character is its own scalar; skipping the decoding keeps the
    // look-up inline for the ASCII most texts are made of.
    if (character.size() == 1) {
        return spacing.contains(character.front().unicode());
    }
    return spacing.contains(platform::firstScalar(character));
}

}  // namespace

// Keeps digits, '-', the locale's decimal separator ('.' when that is empty) and any whitespace or
// newline character. With separator ",", "Price: 1,5 kg" gives " 1,5 ".
QString keepingNumbers(const QString& text) {
    const QString separator = platform::decimalSeparator();
    const auto allowed = platform::CharacterSet::fromCharacters(
        QStringLiteral("0123456789-") + (separator.isEmpty() ? QStringLiteral(".") : separator));
    const auto& spacing = platform::CharacterSet::whitespacesAndNewlines();
    return platform::keepingCharactersWhere(text, [&](QStringView character) {
        return allowed.containsAll(character) || spacing.containsAll(character);
    });
}

// The flag carries over between predicate calls, so this depends on the characters being visited
// once each, in text order. The first whitespace character of a run is kept as it is: "a  \n b"
// gives "a b", and "a\n  b" gives "a\nb".
QString removingConsecutiveWhitespace(const QString& text) {
    bool previousWasWhitespace = false;
    return platform::keepingCharactersWhere(text, [&](QStringView character) {
        const bool whitespace = isWhitespaceCharacter(character);
        const bool keep = !(whitespace && previousWasWhitespace);
        previousWasWhitespace = whitespace;
        return keep;
    });
}

QString slugified(const QString& text) {
    // Lower-casing happens before trimming, and the trim means leading and trailing whitespace
    // never becomes a hyphen.
    const QString words = platform::trimmingWhitespaceAndNewlines(platform::lowercased(text, ""));
    const auto& punctuation = platform::CharacterSet::punctuationCharacters();
    QString slug;
    slug.reserve(words.size());
    // Skipped characters leave the flag alone, so "a & b" gives one separator.
    bool lastWasWhitespace = false;
    platform::forEachCharacter(words, [&](QStringView character) {
        // An ASCII character is one ASCII unit or CR LF, so its first unit is its first scalar.
        if (!isAsciiCharacter(character) || punctuation.contains(character.front().unicode())) {
            return true;
        }
        if (isWhitespaceCharacter(character)) {
            if (!lastWasWhitespace) {
                slug += u'-';
            }
            lastWasWhitespace = true;
        } else {
            slug += character;
            lastWasWhitespace = false;
        }
        return true;
    });
    return slug;
}

QString ZKeepNumbers::name() const {
    return QStringLiteral("Keep Only Numbers");
}

void ZKeepNumbers::run(Completion completion) {
    willRun();
    complete(completion, keepingNumbers(text), true);
}

QString ZRemoveConsecutiveWhitespace::name() const {
    return QStringLiteral("Remove Consecutive Whitespace");
}

void ZRemoveConsecutiveWhitespace::run(Completion completion) {
    willRun();
    complete(completion, removingConsecutiveWhitespace(text), true);
}

QString ZSlugify::name() const {
    return QStringLiteral("Slugify");
}

void ZSlugify::run(Completion completion) {
    willRun();
    complete(completion, slugified(text), true);
}

}  // namespace scrivloom

/*
 * Implements character-level text queries and edits, where a character is a grapheme cluster. Set
 * tests and filtering hand the text to the platform character set. containsInOrder walks the
 * text's characters while matching the needle's graphemes one after another. lastCharacter and
 * droppingLastCharacters both cut from the end through droppingLastGraphemes. lineRange counts
 * characters rather than UTF-16 units.
 */
#include "Application/Transforms/StringExtensions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterSetFilter.h"
#include "Platform/Text/CharacterWalk.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {

namespace {

// The cheap unit comparison comes first; only characters that differ pay for two string copies and
// their canonical forms.
bool sameCharacter(QStringView a, QStringView b) {
    if (a == b) {
        return true;
    }
    return platform::canonicalForm(a.toString()) == platform::canonicalForm(b.toString());
}

}  // namespace

bool containsOnly(QStringView text, const platform::CharacterSet& set) {
    return set.containsAll(text);
}

QString keepingCharacters(QStringView text, const platform::CharacterSet& set) {
    return platform::filteredBySet(text, set, true);
}

QString removingCharacters(QStringView text, const platform::CharacterSet& set) {
    return platform::filteredBySet(text, set, false);
}

bool containsInOrder(QStringView text, QStringView needle) {
    // Without this early return, wanted[0] below would index an empty list.
    if (needle.isEmpty()) {
        return true;
    }
    const QStringList wanted = platform::graphemes(needle);
    qsizetype cursor = 0;
    // Greedy match: each text character that equals the next wanted one moves the cursor on. The
    // walk stops as soon as all are found. For "abc" and "ac", the cursor goes 0→1 at "a", stays
    // at "b" and reaches 2 at "c".
    platform::forEachCharacter(text, [&](QStringView character) {
        if (sameCharacter(character, wanted[cursor])) {
            ++cursor;
        }
        return cursor < wanted.size();
    });
    return cursor == wanted.size();
}

std::optional<char32_t> firstScalarValue(QStringView text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return platform::firstScalar(text);
}

std::optional<QString> lastCharacter(QStringView text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Found from the end, so a long text is not walked from its start.
    return text.sliced(platform::droppingLastGraphemes(text, 1).size()).toString();
}

QString droppingLastCharacters(QStringView text, qsizetype count) {
    if (count < 0) {
        // A negative count stops the program rather than being treated as zero.
        std::fputs("droppingLastCharacters: the count must not be negative\n", stderr);
        std::abort();
    }
    return platform::droppingLastGraphemes(text, count);
}

QString capitalizingFirstLetter(QStringView text) {
    const auto& separators = platform::CharacterSet::whitespacesAndNewlines();
    qsizetype start = 0;
    // Separators are BMP scalars, so code units can be tested directly.
    while (start < text.size() && separators.contains(text[start].unicode())) {
        ++start;
    }
    // An empty text, or one of separators only, comes back unchanged.
    if (start == text.size()) {
        return text.toString();
    }
    const QStringView rest = text.sliced(start);
    const QString first = platform::leftGraphemes(rest, 1);
    QString result = platform::reservedText(text.size() + 2);
    // Root locale: the same mapping whatever language the user works in.
    result += text.first(start);
    result += platform::uppercased(first, "");
    // The capital replaces exactly the units of the first grapheme, whatever its own length.
    result += rest.sliced(first.size());
    return result;
}

// For "ab\ncd" and offset 4, the break at character 2 gives location 3, and the walk ends at 5,
// giving length 2. For offset 1, the walk stops at that break, giving {0, 2}.
CharacterRange lineRange(QStringView text, qsizetype offset) {
    // Line breaks are told by the first scalar of each character, so a
    // carriage return and line feed pair is one break and one character.
    CharacterRange range;
    qsizetype index = 0;
    const qsizetype target = std::max<qsizetype>(offset, 0);
    platform::forEachCharacter(text, [&](QStringView character) {
        if (platform::isNewlineScalar(platform::firstScalar(character))) {
            if (index >= target) {
                // Returning here skips the increment, so index stays at the break, which the
                // length then excludes.
                return false;
            }
            range.location = index + 1;
        }
        ++index;
        return true;
    });
    range.length = index - range.location;
    return range;
}

}  // namespace scrivloom

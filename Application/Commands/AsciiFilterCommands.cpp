/*
 * Filters text down to its ASCII or its non-ASCII characters, judging each character (a possibly
 * multi-unit cluster) as a whole. The four commands form two pairs that share one filter direction
 * each, and each pair differs only in its title. Each run filters at once on the calling thread
 * and completes with success.
 */
#include "Application/Commands/AsciiFilterCommands.h"

#include "Application/Commands/Completing.h"
#include "Platform/Text/CharacterWalk.h"

namespace scrivloom {

namespace {

// Kept visible to the filter loop below so the test is inlined per character.
inline bool isAsciiUnits(QStringView character) {
    // A one-unit character is ASCII when its unit is below 0x80. A longer one counts as ASCII only
    // when it is exactly CR LF, so "e" followed by a combining accent is non-ASCII as a whole and
    // is dropped or kept together with its base.
    if (character.size() == 1) {
        return character.front().unicode() < 0x80;
    }
    return character.size() == 2 && character[0] == u'\r' && character[1] == u'\n';
}

}  // namespace

bool isAsciiCharacter(QStringView character) {
    return isAsciiUnits(character);
}

QString filteringAscii(const QString& text, AsciiFilter filter) {
    const bool keepAscii = filter == AsciiFilter::KeepAscii;
    // Comparing the test with keepAscii lets one predicate serve both directions: for
    // KeepNonAscii, an ASCII character yields true == false, so it is dropped.
    return platform::keepingCharactersWhere(
        text, [keepAscii](QStringView character) { return isAsciiUnits(character) == keepAscii; });
}

QString ZKeepAscii::name() const {
    return QStringLiteral("Keep ASCII Characters");
}

void ZKeepAscii::run(Completion completion) {
    willRun();
    complete(completion, filteringAscii(text, AsciiFilter::KeepAscii), true);
}

QString ZRemoveNonAscii::name() const {
    return QStringLiteral("Remove Non-ASCII Characters");
}

void ZRemoveNonAscii::run(Completion completion) {
    willRun();
    // Removing non-ASCII keeps exactly what Keep ASCII keeps, so this command passes KeepAscii.
    complete(completion, filteringAscii(text, AsciiFilter::KeepAscii), true);
}

QString ZKeepNonAscii::name() const {
    return QStringLiteral("Keep Non-ASCII Characters");
}

void ZKeepNonAscii::run(Completion completion) {
    willRun();
    complete(completion, filteringAscii(text, AsciiFilter::KeepNonAscii), true);
}

QString ZRemoveAscii::name() const {
    return QStringLiteral("Remove ASCII Characters");
}

void ZRemoveAscii::run(Completion completion) {
    willRun();
    // Removing ASCII is the same filter as Keep Non-ASCII.
    complete(completion, filteringAscii(text, AsciiFilter::KeepNonAscii), true);
}

}  // namespace scrivloom

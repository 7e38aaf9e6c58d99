/*
 * Builds a family of commands, each keeping or removing the characters of one named character set.
 * The shared base stores a title, a getter for the set and a direction. Every run calls the
 * getter, filters the text with it and completes at once with success. The subclasses only pick
 * that triple in their constructors, so adding a command here means adding one constructor and one
 * class declaration.
 */
#include "Application/Commands/CharacterSetFilterCommands.h"

#include "Application/Commands/Completing.h"
#include "Application/Commands/StringExtensions.h"

namespace scrivloom {

using platform::CharacterSet;

// Picks one of two unshown helpers by direction; the per-character rule (every scalar must be in
// the set) lives in those helpers, not here.
QString filteringCharacters(const QString& text, const CharacterSet& set, CharacterFilter filter) {
    return filter == CharacterFilter::Keep ? keepingCharacters(text, set) : removingCharacters(text, set);
}

// The set is held as a pointer to a getter returning a reference, not as a copy, so each command
// object stays small and the set is fetched again on every run.
CharacterSetFilterCommand::CharacterSetFilterCommand(QString title, SetGetter set, CharacterFilter filter)
    : title_(std::move(title)), set_(set), filter_(filter) {}

// The title is stored data: it appears in the history and keys the run counter, so changing a
// literal below changes the key under which earlier runs were counted.
QString CharacterSetFilterCommand::name() const {
    return title_;
}

// The getter is called only after willRun(), keeping the rule that the run announces its start
// before reading any input.
void CharacterSetFilterCommand::run(Completion completion) {
    willRun();
    complete(completion, filteringCharacters(text, set_(), filter_), true);
}

// Each pair below uses one getter with Keep and Remove. For the same text, the two results
// together hold every character exactly once, split by membership.
ZKeepLetters::ZKeepLetters()
    : CharacterSetFilterCommand(QStringLiteral("Keep Letters"), &CharacterSet::letters,
                                CharacterFilter::Keep) {}
ZRemoveLetters::ZRemoveLetters()
    : CharacterSetFilterCommand(QStringLiteral("Remove Letters"), &CharacterSet::letters,
                                CharacterFilter::Remove) {}
ZKeepLowercaseLetters::ZKeepLowercaseLetters()
    : CharacterSetFilterCommand(QStringLiteral("Keep Lowercase Letters"), &CharacterSet::lowercaseLetters,
                                CharacterFilter::Keep) {}
ZRemoveLowercaseLetters::ZRemoveLowercaseLetters()
    : CharacterSetFilterCommand(QStringLiteral("Remove Lowercase Letters"), &CharacterSet::lowercaseLetters,
                                CharacterFilter::Remove) {}
ZKeepUppercaseLetters::ZKeepUppercaseLetters()
    : CharacterSetFilterCommand(QStringLiteral("Keep Uppercase Letters"), &CharacterSet::uppercaseLetters,
                                CharacterFilter::Keep) {}
ZRemoveUppercaseLetters::ZRemoveUppercaseLetters()
    : CharacterSetFilterCommand(QStringLiteral("Remove Uppercase Letters"), &CharacterSet::uppercaseLetters,
                                CharacterFilter::Remove) {}
// The digit commands use the decimal-digit set; what counts as a digit is decided by CharacterSet,
// not here.
ZKeepDigits::ZKeepDigits()
    : CharacterSetFilterCommand(QStringLiteral("Keep Digits"), &CharacterSet::decimalDigits,
                                CharacterFilter::Keep) {}
ZRemoveDigits::ZRemoveDigits()
    : CharacterSetFilterCommand(QStringLiteral("Remove Digits"), &CharacterSet::decimalDigits,
                                CharacterFilter::Remove) {}
ZKeepAlphaNumerics::ZKeepAlphaNumerics()
    : CharacterSetFilterCommand(QStringLiteral("Keep Alphanumerics"), &CharacterSet::alphanumerics,
                                CharacterFilter::Keep) {}
ZRemoveAlphaNumerics::ZRemoveAlphaNumerics()
    : CharacterSetFilterCommand(QStringLiteral("Remove Alphanumerics"), &CharacterSet::alphanumerics,
                                CharacterFilter::Remove) {}
ZKeepPunctuation::ZKeepPunctuation()
    : CharacterSetFilterCommand(QStringLiteral("Keep Punctuation"), &CharacterSet::punctuationCharacters,
                                CharacterFilter::Keep) {}
ZRemovePunctuation::ZRemovePunctuation()
    : CharacterSetFilterCommand(QStringLiteral("Remove Punctuation"), &CharacterSet::punctuationCharacters,
                                CharacterFilter::Remove) {}
ZKeepSymbols::ZKeepSymbols()
    : CharacterSetFilterCommand(QStringLiteral("Keep Symbols"), &CharacterSet::symbols,
                                CharacterFilter::Keep) {}
ZRemoveSymbols::ZRemoveSymbols()
    : CharacterSetFilterCommand(QStringLiteral("Remove Symbols"), &CharacterSet::symbols,
                                CharacterFilter::Remove) {}
ZKeepControlCharacters::ZKeepControlCharacters()
    : CharacterSetFilterCommand(QStringLiteral("Keep Control Characters"), &CharacterSet::controlCharacters,
                                CharacterFilter::Keep) {}
ZRemoveControlCharacters::ZRemoveControlCharacters()
    : CharacterSetFilterCommand(QStringLiteral("Remove Control Characters"), &CharacterSet::controlCharacters,
                                CharacterFilter::Remove) {}
// The illegal-character pair relies on whatever CharacterSet::illegalCharacters holds; this file
// adds no rule of its own.
ZKeepIllegalCharacters::ZKeepIllegalCharacters()
    : CharacterSetFilterCommand(QStringLiteral("Keep Illegal Characters"), &CharacterSet::illegalCharacters,
                                CharacterFilter::Keep) {}
ZRemoveIllegalCharacters::ZRemoveIllegalCharacters()
    : CharacterSetFilterCommand(QStringLiteral("Remove Illegal Characters"), &CharacterSet::illegalCharacters,
                                CharacterFilter::Remove) {}
// Whitespace, newlines and their combination each have their own getter and their own pair of
// commands, so each title stays tied to one set.
ZKeepWhitespace::ZKeepWhitespace()
    : CharacterSetFilterCommand(QStringLiteral("Keep Whitespace"), &CharacterSet::whitespaces,
                                CharacterFilter::Keep) {}
ZRemoveWhitespace::ZRemoveWhitespace()
    : CharacterSetFilterCommand(QStringLiteral("Remove Whitespace"), &CharacterSet::whitespaces,
                                CharacterFilter::Remove) {}
ZKeepNewlines::ZKeepNewlines()
    : CharacterSetFilterCommand(QStringLiteral("Keep Newlines"), &CharacterSet::newlines,
                                CharacterFilter::Keep) {}
ZRemoveNewlines::ZRemoveNewlines()
    : CharacterSetFilterCommand(QStringLiteral("Remove Newlines"), &CharacterSet::newlines,
                                CharacterFilter::Remove) {}
ZKeepWhitespaceNewlines::ZKeepWhitespaceNewlines()
    : CharacterSetFilterCommand(QStringLiteral("Keep Whitespace and Newlines"),
                                &CharacterSet::whitespacesAndNewlines, CharacterFilter::Keep) {}
// Removing whitespace and newlines together drops every character whose scalars all belong to the
// combined set, CR LF included when both of its scalars are in it.
ZRemoveWhitespaceNewlines::ZRemoveWhitespaceNewlines()
    : CharacterSetFilterCommand(QStringLiteral("Remove Whitespace and Newlines"),
                                &CharacterSet::whitespacesAndNewlines, CharacterFilter::Remove) {}

}  // namespace scrivloom

#pragma once

#include <QString>

#include "Application/Commands/Command.h"
#include "Platform/Text/CharacterSet.h"

namespace scrivloom {

// Keeping or removing the characters of one of the named character sets. A
// character (grapheme cluster) is in a set only when every one of its scalars
// is, so a letter with a combining mark counts as a letter exactly when the
// mark is in the letter set too.

enum class CharacterFilter { Keep, Remove };

// The characters of `text`, in order, that are in `set` (Keep) or are not (Remove).
QString filteringCharacters(const QString& text, const platform::CharacterSet& set, CharacterFilter filter);

// The shared run of the family: one set, one direction, one title.
class CharacterSetFilterCommand : public Command {
public:
    using SetGetter = const platform::CharacterSet& (*)();

    QString name() const override;
    void run(Completion completion) override;

protected:
    CharacterSetFilterCommand(QString title, SetGetter set, CharacterFilter filter);

private:
    QString title_;
    SetGetter set_;
    CharacterFilter filter_;
};

class ZKeepLetters : public CharacterSetFilterCommand {
public:
    ZKeepLetters();
};
class ZRemoveLetters : public CharacterSetFilterCommand {
public:
    ZRemoveLetters();
};
class ZKeepLowercaseLetters : public CharacterSetFilterCommand {
public:
    ZKeepLowercaseLetters();
};
class ZRemoveLowercaseLetters : public CharacterSetFilterCommand {
public:
    ZRemoveLowercaseLetters();
};
class ZKeepUppercaseLetters : public CharacterSetFilterCommand {
public:
    ZKeepUppercaseLetters();
};
class ZRemoveUppercaseLetters : public CharacterSetFilterCommand {
public:
    ZRemoveUppercaseLetters();
};
class ZKeepDigits : public CharacterSetFilterCommand {
public:
    ZKeepDigits();
};
class ZRemoveDigits : public CharacterSetFilterCommand {
public:
    ZRemoveDigits();
};
class ZKeepAlphaNumerics : public CharacterSetFilterCommand {
public:
    ZKeepAlphaNumerics();
};
class ZRemoveAlphaNumerics : public CharacterSetFilterCommand {
public:
    ZRemoveAlphaNumerics();
};
class ZKeepPunctuation : public CharacterSetFilterCommand {
public:
    ZKeepPunctuation();
};
class ZRemovePunctuation : public CharacterSetFilterCommand {
public:
    ZRemovePunctuation();
};
class ZKeepSymbols : public CharacterSetFilterCommand {
public:
    ZKeepSymbols();
};
class ZRemoveSymbols : public CharacterSetFilterCommand {
public:
    ZRemoveSymbols();
};
class ZKeepControlCharacters : public CharacterSetFilterCommand {
public:
    ZKeepControlCharacters();
};
class ZRemoveControlCharacters : public CharacterSetFilterCommand {
public:
    ZRemoveControlCharacters();
};
class ZKeepIllegalCharacters : public CharacterSetFilterCommand {
public:
    ZKeepIllegalCharacters();
};
class ZRemoveIllegalCharacters : public CharacterSetFilterCommand {
public:
    ZRemoveIllegalCharacters();
};
class ZKeepWhitespace : public CharacterSetFilterCommand {
public:
    ZKeepWhitespace();
};
class ZRemoveWhitespace : public CharacterSetFilterCommand {
public:
    ZRemoveWhitespace();
};
class ZKeepNewlines : public CharacterSetFilterCommand {
public:
    ZKeepNewlines();
};
class ZRemoveNewlines : public CharacterSetFilterCommand {
public:
    ZRemoveNewlines();
};
class ZKeepWhitespaceNewlines : public CharacterSetFilterCommand {
public:
    ZKeepWhitespaceNewlines();
};
class ZRemoveWhitespaceNewlines : public CharacterSetFilterCommand {
public:
    ZRemoveWhitespaceNewlines();
};

}  // namespace scrivloom

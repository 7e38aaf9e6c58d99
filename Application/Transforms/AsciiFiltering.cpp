#include "Application/Transforms/AsciiFiltering.h"

#include "Platform/Text/CharacterSetFilter.h"

namespace scrivloom {

bool isAsciiCharacter(QStringView character) {
    if (character.size() == 1) {
        return character.front().unicode() < 0x80;
    }
    return character.size() == 2 && character[0] == u'\r' && character[1] == u'\n';
}

QString filteringAscii(const QString& text, AsciiFilter filter) {
    // The only character of several scalars that are all ASCII is CR LF, so
    // a character is ASCII exactly when every scalar of it is.
    return platform::filteredBySet(text, platform::CharacterSet::ascii(), filter == AsciiFilter::KeepAscii);
}

}  // namespace scrivloom

#include "Application/Commands/AsciiFilterCommands.h"

#include "Application/Commands/Completing.h"
#include "Platform/Text/Graphemes.h"

namespace scrivloom {

bool isAsciiCharacter(QStringView character) {
    return (character.size() == 1 && character.front().unicode() < 0x80) || character == u"\r\n";
}

QString filteringAscii(const QString& text, AsciiFilter filter) {
    const bool keepAscii = filter == AsciiFilter::KeepAscii;
    QString kept;
    kept.reserve(text.size());
    platform::forEachGrapheme(text, [&](QStringView character) {
        if (isAsciiCharacter(character) == keepAscii) {
            kept += character;
        }
        return true;
    });
    return kept;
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
    complete(completion, filteringAscii(text, AsciiFilter::KeepNonAscii), true);
}

}  // namespace scrivloom

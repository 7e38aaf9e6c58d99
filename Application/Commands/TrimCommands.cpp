#include "Application/Commands/TrimCommands.h"

#include "Application/Commands/Completing.h"
#include "Application/Commands/Prompt.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/Trimming.h"

namespace scrivloom {

namespace {

// Removing the members of a set from the ends of each line is also what the
// patterns "^\s+" and "\s+$" (or a bracket of typed characters) would remove
// line by line: inside a line, which holds no newline characters, ICU's \s
// is exactly the whitespace set. Trimming by set needs no pattern built from
// what the user typed, and no regular expression per line.
// Each trimmed line is copied straight into one result, reserved at the
// text's length (trimming only shortens it), so a long note costs no string
// per line.
QString trimmingPerLine(const QString& text, const platform::CharacterSet& set, TrimmedEnds ends) {
    QString result;
    result.reserve(text.size());
    bool first = true;
    platform::forEachLine(text, [&](QStringView line) {
        if (!first) {
            result.append(u'\n');
        }
        first = false;
        result.append(platform::trimmedCharacters(line, set, ends));
    });
    return result;
}

}  // namespace

QString trimmingWhitespace(const QString& text) {
    return platform::trimmingWhitespaceAndNewlines(text);
}

QString trimmingWhitespacePerLine(const QString& text, TrimmedEnds ends) {
    return trimmingPerLine(text, platform::CharacterSet::whitespaces(), ends);
}

QString trimmingCharactersPerLine(const QString& text, const QString& characters, TrimmedEnds ends) {
    return trimmingPerLine(text, platform::CharacterSet::fromCharacters(characters), ends);
}

QString ZTrimWhitespace::name() const {
    return QStringLiteral("Trim Whitespace");
}

void ZTrimWhitespace::run(Completion completion) {
    willRun();
    complete(completion, trimmingWhitespace(text), true);
}

QString ZTrimWhitespacePerLine::name() const {
    return QStringLiteral("Trim Whitespace Per Line");
}

void ZTrimWhitespacePerLine::run(Completion completion) {
    willRun();
    complete(completion, trimmingWhitespacePerLine(text, TrimmedEnds::Both), true);
}

QString ZTrimLeadingWhitespacePerLine::name() const {
    return QStringLiteral("Trim Leading Whitespace Per Line");
}

void ZTrimLeadingWhitespacePerLine::run(Completion completion) {
    willRun();
    complete(completion, trimmingWhitespacePerLine(text, TrimmedEnds::Leading), true);
}

QString ZTrimTrailingWhitespacePerLine::name() const {
    return QStringLiteral("Trim Trailing Whitespace Per Line");
}

void ZTrimTrailingWhitespacePerLine::run(Completion completion) {
    willRun();
    complete(completion, trimmingWhitespacePerLine(text, TrimmedEnds::Trailing), true);
}

CharacterTrimCommand::CharacterTrimCommand(QString title, std::string answerKey, TrimmedEnds ends)
    : title_(std::move(title)), answerKey_(std::move(answerKey)), ends_(ends) {}

QString CharacterTrimCommand::name() const {
    return title_;
}

void CharacterTrimCommand::run(Completion completion) {
    willRun();
    // The text as it is now: the command may get new input before the sheet closes.
    const auto onOK = [input = text, key = answerKey_, ends = ends_, completion](const QString& answer) {
        platform::UserDefaults::standard().setString(answer.toStdString(), key);
        complete(completion, trimmingCharactersPerLine(input, answer, ends), true);
    };
    const auto onCancel = [completion] { complete(completion, std::nullopt, false); };
    const PromptRequest request{QStringLiteral("Enter characters to trim:"),
                                storedPromptAnswer(answerKey_, {})};
    if (!showPrompt(request, onOK, onCancel)) {
        onCancel();
    }
}

ZTrimCharactersPerLine::ZTrimCharactersPerLine()
    : CharacterTrimCommand(QStringLiteral("Trim Characters Per Line"), "defaultTrimChars",
                           TrimmedEnds::Both) {}

ZTrimLeadingCharactersPerLine::ZTrimLeadingCharactersPerLine()
    : CharacterTrimCommand(QStringLiteral("Trim Leading Characters Per Line"), "defaultLeadingTrimChars",
                           TrimmedEnds::Leading) {}

ZTrimTrailingCharactersPerLine::ZTrimTrailingCharactersPerLine()
    : CharacterTrimCommand(QStringLiteral("Trim Trailing Characters Per Line"), "defaultTrailingTrimChars",
                           TrimmedEnds::Trailing) {}

}  // namespace scrivloom

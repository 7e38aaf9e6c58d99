#include "Application/Commands/TrimCommands.h"

#include <QStringList>

#include "Application/Commands/Completing.h"
#include "Application/Commands/Prompt.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/Trimming.h"

namespace scrivloom {

namespace {

template <typename Transform>
QString transformingLines(const QString& text, Transform transform) {
    QStringList lines = platform::splitAtNewlines(text);
    for (QString& line : lines) {
        line = transform(line);
    }
    return platform::joinLines(lines);
}

// Each line as it was, joined the way every per-line command joins.
QString rejoinedLines(const QString& text) {
    return platform::joinLines(platform::splitAtNewlines(text));
}

// A bracket expression of exactly the scalars of `characters`. Each one is
// written as its code point, so none of them can open a range, close the
// bracket, negate it or start an escape the way the raw character would.
QString bracketExpression(const QString& characters) {
    QString expression = QStringLiteral("[");
    for (const char32_t scalar : characters.toUcs4()) {
        expression += QStringLiteral("\\x{%1}").arg(static_cast<uint>(scalar), 0, 16);
    }
    return expression + u']';
}

}  // namespace

QString trimmingWhitespace(const QString& text) {
    return platform::trimmingWhitespaceAndNewlines(text);
}

QString trimmingWhitespacePerLine(const QString& text) {
    return transformingLines(text, [](const QString& line) { return platform::trimmingWhitespace(line); });
}

QString removingMatchesPerLine(const QString& text, const QString& pattern) {
    const auto expression = platform::RegularExpression::make(pattern);
    if (!expression) {
        return rejoinedLines(text);
    }
    return transformingLines(
        text, [&](const QString& line) { return expression->replacingMatches(line, QString()); });
}

QString trimmingCharactersPerLine(const QString& text, const QString& characters, TrimmedEnds ends) {
    if (characters.isEmpty()) {
        return rejoinedLines(text);
    }
    switch (ends) {
        case TrimmedEnds::Leading:
            return removingMatchesPerLine(text, u'^' + bracketExpression(characters) + u'+');
        case TrimmedEnds::Trailing:
            return removingMatchesPerLine(text, bracketExpression(characters) + QStringLiteral("+$"));
        case TrimmedEnds::Both:
            break;
    }
    const auto set = platform::CharacterSet::fromCharacters(characters);
    return transformingLines(text,
                             [&](const QString& line) { return platform::trimmingCharacters(line, set); });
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
    complete(completion, trimmingWhitespacePerLine(text), true);
}

QString ZTrimLeadingWhitespacePerLine::name() const {
    return QStringLiteral("Trim Leading Whitespace Per Line");
}

void ZTrimLeadingWhitespacePerLine::run(Completion completion) {
    willRun();
    complete(completion, removingMatchesPerLine(text, QStringLiteral("^\\s+")), true);
}

QString ZTrimTrailingWhitespacePerLine::name() const {
    return QStringLiteral("Trim Trailing Whitespace Per Line");
}

void ZTrimTrailingWhitespacePerLine::run(Completion completion) {
    willRun();
    complete(completion, removingMatchesPerLine(text, QStringLiteral("\\s+$")), true);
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

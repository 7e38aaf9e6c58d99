#include "Application/Commands/TrimCommands.h"

#include <algorithm>
#include <vector>

#include "Application/Commands/Completing.h"
#include "Application/Commands/Prompt.h"
#include "Application/Commands/Settings.h"
#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/DecodedParts.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/PartBounds.h"
#include "Platform/Text/Trimming.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {

namespace {

// Removing the members of a set from the ends of each line is also what the
// patterns "^\s+" and "\s+$" (or a bracket of typed characters) would remove
// line by line: inside a line, which holds no newline characters, ICU's \s
// is exactly the whitespace set. Trimming by set needs no pattern built from
// what the user typed, and no regular expression per line.
// Each trimmed line is copied straight into one result made at the text's
// length (trimming only shortens it), so a long note costs no string per
// line. A long text is trimmed in parts cut after line feeds, on several
// threads, each part from the place of its own first unit, and the parts are
// then moved together (see DecodedParts).
QString trimmingPerLine(const QString& text, const platform::CharacterSet& set, TrimmedEnds ends,
                        std::size_t parts) {
    const std::vector<qsizetype> bounds = platform::partBoundsAfterLineFeeds(text, parts);
    QString result = platform::uninitializedText(text.size());
    platform::DecodedParts places(result.data(), bounds);
    platform::Dispatch::concurrentPerform(bounds.size() - 1, [&](std::size_t i) {
        // A part ends with the line feed after its last line, so it is
        // written with the empty line that follows that feed, and the next
        // part starts a line of its own.
        QChar* const start = places.start(i);
        QChar* out = start;
        bool first = true;
        platform::forEachLine(QStringView(text).sliced(bounds[i], bounds[i + 1] - bounds[i]),
                              [&](QStringView line) {
                                  if (!first) {
                                      *out++ = u'\n';
                                  }
                                  first = false;
                                  const QStringView trimmed = platform::trimmedCharacters(line, set, ends);
                                  out = std::copy(trimmed.begin(), trimmed.end(), out);
                              });
        places.finish(i, out - start);
    });
    result.truncate(*places.join());
    return result;
}

}  // namespace

QString trimmingWhitespace(const QString& text) {
    return platform::trimmingWhitespaceAndNewlines(text);
}

QString trimmingWhitespacePerLine(const QString& text, TrimmedEnds ends) {
    return trimmingWhitespacePerLine(text, ends, platform::partsForText(text.size()));
}

QString trimmingWhitespacePerLine(const QString& text, TrimmedEnds ends, std::size_t parts) {
    return trimmingPerLine(text, platform::CharacterSet::whitespaces(), ends, parts);
}

QString trimmingCharactersPerLine(const QString& text, const QString& characters, TrimmedEnds ends) {
    return trimmingPerLine(text, platform::CharacterSet::fromCharacters(characters), ends,
                           platform::partsForText(text.size()));
}

CharacterTrimCommand::CharacterTrimCommand(QString title, StringSetting answer, TrimmedEnds ends)
    : title_(std::move(title)), answer_(std::move(answer)), ends_(ends) {}

QString CharacterTrimCommand::name() const {
    return title_;
}

void CharacterTrimCommand::run(Completion completion) {
    // The text as it is now: the command may get new input before the sheet closes.
    const auto onOK = [input = text, setting = answer_, ends = ends_, completion](const QString& answer) {
        setting.set(answer.toStdString());
        complete(completion, trimmingCharactersPerLine(input, answer, ends), true);
    };
    const PromptRequest request{QStringLiteral("Enter characters to trim:"), storedPromptAnswer(answer_, {}),
                                false, name()};
    askFirst(request, onOK, completion);
}

ZTrimCharactersPerLine::ZTrimCharactersPerLine()
    : CharacterTrimCommand(QStringLiteral("Trim Characters Per Line"), settings::trimCharacters(),
                           TrimmedEnds::Both) {}

ZTrimLeadingCharactersPerLine::ZTrimLeadingCharactersPerLine()
    : CharacterTrimCommand(QStringLiteral("Trim Leading Characters Per Line"),
                           settings::leadingTrimCharacters(), TrimmedEnds::Leading) {}

ZTrimTrailingCharactersPerLine::ZTrimTrailingCharactersPerLine()
    : CharacterTrimCommand(QStringLiteral("Trim Trailing Characters Per Line"),
                           settings::trailingTrimCharacters(), TrimmedEnds::Trailing) {}

}  // namespace scrivloom

#include "Application/Commands/WrapCommands.h"

#include <utility>
#include <vector>

#include "Application/Commands/Completing.h"
#include "Application/Commands/Constants.h"
#include "Application/Commands/Prompt.h"
#include "Application/Commands/Settings.h"
#include "Application/Commands/WrapWidth.h"
#include "Application/Transforms/StringExtensions.h"
#include "Application/Transforms/TextWrapping.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {
namespace {

// The marker repeated on continuation lines: a run of slashes or hashes keeps
// its length, and the prefix always ends with a space. Empty for a line that
// does not start with a marker (an indented comment has none).
QString commentPrefix(QStringView line) {
    QString prefix;
    const auto run = [&line](QChar c) {
        qsizetype length = 0;
        while (length < line.size() && line[length] == c) {
            ++length;
        }
        return line.left(length).toString();
    };
    if (line.startsWith(u"//")) {
        prefix = run(u'/');
    } else if (line.startsWith(u'#')) {
        prefix = run(u'#');
    } else if (line.startsWith(u"REM ")) {
        prefix = QStringLiteral("REM ");
    }
    if (!prefix.isEmpty() && !prefix.endsWith(u' ')) {
        prefix += u' ';
    }
    return prefix;
}

// True when the last character of `line` is made only of blanks. Blanks all
// lie in the basic plane, so a line whose last unit is no blank ends with no
// blank character and needs no character walk.
bool endsWithBlank(QStringView line) {
    const platform::CharacterSet& blanks = platform::CharacterSet::whitespaces();
    if (line.isEmpty() || !blanks.contains(line.back().unicode())) {
        return false;
    }
    const std::optional<QString> last = lastCharacter(line);
    return last && containsOnly(*last, blanks);
}

// Lines are joined with a space unless the line already ends with a blank;
// nothing follows the last line.
void appendUnwrapped(QString& result, QStringView line, bool isLast) {
    result += line;
    if (!isLast && !endsWithBlank(line)) {
        result += u' ';
    }
}

const QString& wrapPromptTitle() {
    static const QString title = QStringLiteral("Wrap at how many characters?");
    return title;
}

// The wrap prompt of `asking` offers the stored width; Cancel and a shell
// without an editor window call the run off (Command::askFirst).
void promptForWidth(Command& asking, const Command::Completion& completion, const StringSetting& setting,
                    std::function<void(const QString& answer)> onOK) {
    asking.askFirst(
        {wrapPromptTitle(), storedPromptAnswer(setting, QStringLiteral("80")), false, asking.name()},
        std::move(onOK), completion);
}

// Computes on a global queue and completes on the main queue. The run owns
// copies of what it needs, so it completes even when a newer command has
// replaced the one that started it.
void wrapInBackground(QString input, Command::Completion completion,
                      std::function<QString(const QString&)> wrap) {
    platform::Dispatch::global().async(
        [input = std::move(input), completion = std::move(completion), wrap = std::move(wrap)]() mutable {
            QString result = wrap(input);
            platform::Dispatch::main().async(
                [completion = std::move(completion), result = std::move(result)]() mutable {
                    complete(completion, std::move(result), true);
                });
        });
}

}  // namespace

QString wrapRespectingCodeComments(const QString& text) {
    const int width = storedCodeCommentWrapLength();
    QString result = platform::reservedText(text.size() + text.size() / 8);
    for (const QStringView line : platform::lineViews(text)) {
        QString prefix = commentPrefix(line);
        // A marker as wide as the width would leave no room for words.
        if (prefix.size() >= width) {
            prefix.clear();
        }
        const QString wrapped = wordWrapped(line, width - int(prefix.size()));
        const std::vector<QStringView> pieces = platform::lineViews(wrapped);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                result += prefix;
            }
            result += pieces[i];
            result += u'\n';
        }
    }
    return result;
}

QString unwrappingLines(const QString& text) {
    const std::vector<QStringView> lines = platform::lineViews(text);
    QString result = platform::reservedText(text.size() + 1);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        appendUnwrapped(result, lines[k], k + 1 == lines.size());
    }
    return result;
}

QString unwrappingLinesKeepingBlankLines(const QString& text) {
    const std::vector<QStringView> lines = platform::lineViews(text);
    const platform::CharacterSet& whitespace = platform::CharacterSet::whitespacesAndNewlines();
    QString result = platform::reservedText(text.size() + 1);
    bool previousWasBlank = false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const bool blank = whitespace.containsAll(lines[k]);
        if (blank) {
            result += previousWasBlank ? QStringLiteral("\n") : QStringLiteral("\n\n");
        } else {
            appendUnwrapped(result, lines[k], k + 1 == lines.size());
        }
        previousWasBlank = blank;
    }
    return result;
}

QString ZWordWrap::name() const {
    return QStringLiteral("Word Wrap");
}

void ZWordWrap::run(Completion completion) {
    promptForWidth(
        *this, completion, settings::wrapLength(), [input = text, completion](const QString& answer) {
            Constants::setDefaultWrapLength(answer);
            const int width = storedWrapLength();
            wrapInBackground(input, completion, [width](const QString& t) { return wordWrapped(t, width); });
        });
}

QString ZCharacterWrap::name() const {
    return QStringLiteral("Character Wrap");
}

void ZCharacterWrap::run(Completion completion) {
    promptForWidth(*this, completion, settings::wrapLength(),
                   [input = text, completion](const QString& answer) {
                       Constants::setDefaultWrapLength(answer);
                       complete(completion, characterWrapped(input, storedWrapLength()), true);
                   });
}

QString ZWordWrapRespectingCodeComments::name() const {
    return QStringLiteral("Word Wrap and Respect Code Comments");
}

void ZWordWrapRespectingCodeComments::run(Completion completion) {
    promptForWidth(*this, completion, settings::codeCommentWrapLength(),
                   [input = text, completion](const QString& answer) {
                       Constants::setDefaultCodeCommentWrapLength(answer);
                       wrapInBackground(input, completion, wrapRespectingCodeComments);
                   });
}

}  // namespace scrivloom

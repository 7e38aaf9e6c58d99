#include <algorithm>
#include <vector>

#include "Application/Commands/StringExtensions.h"
#include "Platform/Text/CharacterWalk.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Lines.h"

namespace scrivloom {

namespace {

bool isWhitespaceOrNewline(char16_t unit) {
    static const platform::CharacterSet& separators = platform::CharacterSet::whitespacesAndNewlines();
    return separators.contains(unit);
}

// Greedy word wrap, one character at a time. Text handed back to the front of
// the remaining input (the tail of a broken line) is kept on a stack, so the
// input itself is only ever read forwards and long texts wrap in linear time.
class WordWrapper {
public:
    explicit WordWrapper(int width) : width_(std::max(width, 1)) {}

    void takeFromInput(QStringView character) {
        consume(character);
        while (!handedBack_.empty()) {
            const QString next = std::move(handedBack_.back());
            handedBack_.pop_back();
            consume(next);
        }
    }

    QString finish() {
        output_ += platform::trimmingWhitespace(line_);
        return std::move(output_);
    }

private:
    void consume(QStringView character) {
        if (skippingWhitespace_) {
            // Whitespace is dropped scalar by scalar, so a mark that followed a
            // dropped space goes on as a character of its own.
            qsizetype skipped = 0;
            while (skipped < character.size() && isWhitespaceOrNewline(character[skipped].unicode())) {
                ++skipped;
            }
            if (skipped == character.size()) {
                return;
            }
            character = character.sliced(skipped);
            skippingWhitespace_ = false;
        }
        const char16_t first = character[0].unicode();
        if (platform::isNewlineScalar(first)) {
            // Lines ended by the input's own breaks keep all their spaces.
            output_ += line_;
            output_ += character;
            clearLine();
            return;
        }
        // Most characters are one code unit, which appends without a copy call.
        if (character.size() == 1) {
            line_ += character[0];
        } else {
            line_ += character;
        }
        if (++lineLength_ <= width_) {
            return;
        }
        if (isWhitespaceOrNewline(first)) {
            output_ += platform::trimmingWhitespace(line_);
            output_ += QLatin1Char('\n');
            clearLine();
            skippingWhitespace_ = true;
            return;
        }
        breakLineInsideWord();
    }

    // The line overflowed on a non-space character: break at its last space,
    // or cut a word that is longer than the whole width.
    void breakLineInsideWord() {
        const QString trimmed = platform::trimmingWhitespace(line_);
        const std::vector<qsizetype> bounds = platform::graphemeBoundaries(trimmed);
        const qsizetype characters = qsizetype(bounds.size()) - 1;
        qsizetype lastSpace = -1;
        for (qsizetype i = characters - 1; i >= 0; --i) {
            if (isWhitespaceOrNewline(trimmed[bounds[i]].unicode())) {
                lastSpace = i;
                break;
            }
        }
        qsizetype handBackFrom;
        if (lastSpace >= 0) {
            output_ += platform::trimmingWhitespace(QStringView(trimmed).first(bounds[lastSpace]));
            handBackFrom = lastSpace;
        } else {
            handBackFrom = std::min<qsizetype>(width_, characters);
            output_ += QStringView(trimmed).first(bounds[handBackFrom]);
        }
        output_ += QLatin1Char('\n');
        // Handed back as the characters the tail consists of, last one first,
        // so the next consume() takes the tail's first character.
        for (qsizetype i = characters - 1; i >= handBackFrom; --i) {
            handedBack_.push_back(trimmed.sliced(bounds[i], bounds[i + 1] - bounds[i]));
        }
        clearLine();
    }

    void clearLine() {
        line_.clear();
        lineLength_ = 0;
    }

    const qsizetype width_;
    QString output_;
    QString line_;
    qsizetype lineLength_ = 0;
    std::vector<QString> handedBack_;
    // Set after a break at a space: the whitespace and newlines that follow
    // are dropped, so the next line does not start with them.
    bool skippingWhitespace_ = false;
};

}  // namespace

QString wordWrapped(QStringView text, int width) {
    WordWrapper wrapper(width);
    platform::forEachCharacter(text, [&](QStringView character) {
        wrapper.takeFromInput(character);
        return true;
    });
    return wrapper.finish();
}

QString characterWrapped(QStringView text, int every) {
    const qsizetype count = std::max(every, 1);
    QString output;
    output.reserve(text.size() + text.size() / count + 1);
    // Each full line is copied as one run once its last character is found.
    qsizetype lineStart = 0;
    qsizetype onLine = 0;
    platform::walkCharacters(text, [&](qsizetype, qsizetype end) {
        if (++onLine == count) {
            output += text.sliced(lineStart, end - lineStart);
            output += QLatin1Char('\n');
            lineStart = end;
            onLine = 0;
        }
        return true;
    });
    output += text.sliced(lineStart);
    return output;
}

}  // namespace scrivloom

#include "Application/Commands/LineNumberCommands.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "Application/Commands/Completing.h"
#include "Application/Commands/Prompt.h"
#include "Application/Commands/Settings.h"
#include "Application/Commands/ShellCommandPrompt.h"
#include "Application/Transforms/NumberText.h"
#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/NumberFormatter.h"
#include "Platform/Text/PartBounds.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {
namespace {

// What the result is first made room for beyond an ordinal's digits, a
// line: the suffix most locales put after them ("st", "." or "e").
constexpr qsizetype kOrdinalSuffix = 2;

std::int64_t firstLineNumber() {
    return settings::numberLinesFromZero().get() == 1 ? 0 : 1;
}

// The ordinal and Roman numerals; decimal ones are counted in place.
std::function<QString(std::int64_t)> numeral(LineNumberStyle style) {
    if (style == LineNumberStyle::Roman) {
        return [](std::int64_t n) { return romanNumeral(n); };
    }
    // One formatter for the whole run, in the current locale.
    auto formatter = std::make_shared<platform::NumberFormatter>(platform::NumberFormatter::Style::Ordinal);
    return [formatter](std::int64_t n) { return formatter->format(double(n)).value_or(QString::number(n)); };
}

// A line number in decimal digits, counted up in place from one line to the
// next, so no line needs a number formatted on its own.
class DecimalCounter {
public:
    explicit DecimalCounter(std::int64_t first) {
        const QString digits = QString::number(first);
        start_ = kWidest - digits.size();
        std::copy(digits.begin(), digits.end(), digits_ + start_);
    }

    qsizetype size() const { return kWidest - start_; }

    QChar* write(QChar* out) const { return std::copy(digits_ + start_, digits_ + kWidest, out); }

    void increment() {
        qsizetype at = kWidest - 1;
        while (at >= start_ && digits_[at] == u'9') {
            digits_[at--] = u'0';
        }
        if (at < start_) {
            start_ = at;
            digits_[at] = u'1';
        } else {
            digits_[at] = QChar(char16_t(digits_[at].unicode() + 1));
        }
    }

private:
    static constexpr qsizetype kWidest = 20;
    QChar digits_[kWidest];
    qsizetype start_ = 0;
};

// How many lines `text` has, as forEachLine splits it.
std::int64_t lineCount(QStringView text) {
    std::int64_t lines = 1;
    for (qsizetype at = platform::nextLineBreak(text, 0); at < text.size();
         at = platform::nextLineBreak(text, at + 1)) {
        ++lines;
    }
    return lines;
}

// How many decimal digits the numbers from `first` on, `count` of them, have
// in all.
qsizetype digitsOfNumbers(std::int64_t first, std::int64_t count) {
    qsizetype digits = 0;
    std::int64_t width = 1;
    std::int64_t nextWidthFrom = 10;
    for (std::int64_t n = first; count > 0;) {
        while (n >= nextWidthFrom && width < 18) {
            ++width;
            nextWidthFrom *= 10;
        }
        const std::int64_t sameWidth = std::min(count, nextWidthFrom - n);
        digits += qsizetype(sameWidth * width);
        n += sameWidth;
        count -= sameWidth;
    }
    return digits;
}

// The least length the numerals of `count` lines from `first` on take in
// `style`, in UTF-16 units: exact for decimal and Roman numerals; for
// ordinals their digits, which every locale's ordinal holds around its own
// suffix. Counting stops once it passes `longest`.
qsizetype leastNumeralsLength(LineNumberStyle style, std::int64_t first, std::int64_t count,
                              qsizetype longest) {
    if (style != LineNumberStyle::Roman) {
        return digitsOfNumbers(first, count);
    }
    qsizetype letters = 0;
    for (std::int64_t n = first; n < first + count && letters <= longest; ++n) {
        letters += qsizetype(romanNumeralLength(n));
    }
    return letters;
}

// Decimal numbers take the quick way. A long text is numbered in parts of
// whole lines on several threads: each part's lines are counted first, which
// tells the number its first line takes and where its lines go in a result
// made at its exact length (and refused before it is made when that would
// pass `longest`); then each part writes its own lines, counting its numbers
// up in place.
std::optional<QString> decimalNumberedLines(const QString& text, const QString& separator,
                                            qsizetype longest) {
    const std::int64_t first = firstLineNumber();
    // Each part after the first starts after a line feed; the part before it
    // holds its lines without that feed, which the result puts back.
    const std::vector<qsizetype> bounds =
        platform::partBoundsAfterLineFeeds(text, platform::partsForText(text.size()));
    const std::size_t parts = bounds.size() - 1;
    const auto part = [&](std::size_t i) {
        const qsizetype end = i + 1 < parts ? bounds[i + 1] - 1 : text.size();
        return QStringView(text).sliced(bounds[i], end - bounds[i]);
    };
    // The lines before each part, once summed up.
    std::vector<std::int64_t> linesBefore(parts + 1, 0);
    platform::Dispatch::concurrentPerform(parts,
                                          [&](std::size_t i) { linesBefore[i + 1] = lineCount(part(i)); });
    std::vector<qsizetype> starts{0};
    for (std::size_t i = 0; i < parts; ++i) {
        const std::int64_t lines = linesBefore[i + 1];
        linesBefore[i + 1] += linesBefore[i];
        const qsizetype size = (i > 0 ? 1 : 0) + part(i).size() + qsizetype(lines) * separator.size() +
                               digitsOfNumbers(first + linesBefore[i], lines);
        if (size > longest - starts.back()) {
            return std::nullopt;
        }
        starts.push_back(starts.back() + size);
    }
    QString result = platform::uninitializedText(starts.back());
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t i) {
        QChar* out = result.data() + starts[i];
        DecimalCounter number(first + linesBefore[i]);
        bool firstLine = true;
        platform::forEachLine(part(i), [&](QStringView line) {
            if (!firstLine) {
                number.increment();
            }
            if (!firstLine || i > 0) {
                *out++ = u'\n';
            }
            firstLine = false;
            out = number.write(out);
            out = std::copy(separator.begin(), separator.end(), out);
            out = std::copy(line.begin(), line.end(), out);
        });
    });
    return result;
}

void numberWithSeparator(const Command::Completion& completion, const QString& text, const QString& separator,
                         LineNumberStyle style = LineNumberStyle::Decimal) {
    const std::optional<QString> numbered = numberLinesWithin(text, separator, style);
    complete(completion, numbered, numbered.has_value());
}

}  // namespace

QString numberLines(const QString& text, const QString& separator, LineNumberStyle style) {
    return *numberLinesWithin(text, separator, style, std::numeric_limits<qsizetype>::max());
}

std::optional<QString> numberLinesWithin(const QString& text, const QString& separator, LineNumberStyle style,
                                         qsizetype longest) {
    if (style == LineNumberStyle::Decimal) {
        return decimalNumberedLines(text, separator, longest);
    }
    const std::int64_t first = firstLineNumber();
    const std::int64_t count = lineCount(text);
    // Every break stays one unit, so the result is the text, a separator a
    // line and the numerals; a run that cannot fit is refused here, before
    // any numeral is made.
    const qsizetype least =
        text.size() + qsizetype(count) * separator.size() + leastNumeralsLength(style, first, count, longest);
    if (least > longest) {
        return std::nullopt;
    }
    const std::vector<QStringView> lines = platform::lineViews(text);
    const auto label = numeral(style);
    QString result = platform::reservedText(
        style == LineNumberStyle::Roman ? least
                                        : std::min(longest, least + qsizetype(count) * kOrdinalSuffix));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString number = label(first + std::int64_t(i));
        const qsizetype added = (i > 0 ? 1 : 0) + number.size() + separator.size() + lines[i].size();
        if (added > longest - result.size()) {
            return std::nullopt;
        }
        if (i > 0) {
            result += u'\n';
        }
        result += number;
        result += separator;
        result += lines[i];
    }
    return result;
}

QString ZAddLineNumbersCustom::name() const {
    return QStringLiteral("Add Line Numbers Custom");
}

void ZAddLineNumbersCustom::run(Completion completion) {
    // The text is taken now: what gets numbered is what the run was given.
    askFirst(
        {QStringLiteral("Enter a separator string:"), QString(), false, name()},
        [input = text, completion](const QString& separator) {
            numberWithSeparator(completion, input, separator);
        },
        completion);
}

}  // namespace scrivloom

#include "Application/Commands/LineNumberCommands.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "Application/Commands/Completing.h"
#include "Application/Commands/Prompt.h"
#include "Application/Commands/ShellCommandPrompt.h"
#include "Application/Commands/StringExtensions.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/NumberFormatter.h"

namespace scrivloom {
namespace {

std::int64_t firstLineNumber() {
    return platform::UserDefaults::standard().integerForKey("numberLinesFromZero") == 1 ? 0 : 1;
}

std::function<QString(std::int64_t)> numeral(LineNumberStyle style) {
    switch (style) {
        case LineNumberStyle::Ordinal: {
            // One formatter for the whole run, in the current locale.
            auto formatter =
                std::make_shared<platform::NumberFormatter>(platform::NumberFormatter::Style::Ordinal);
            return [formatter](std::int64_t n) {
                return formatter->format(double(n)).value_or(QString::number(n));
            };
        }
        case LineNumberStyle::Roman:
            return [](std::int64_t n) { return romanNumeral(n); };
        case LineNumberStyle::Decimal:
            break;
    }
    return [](std::int64_t n) { return QString::number(n); };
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
    const std::vector<QStringView> lines = platform::lineViews(text);
    const auto label = numeral(style);
    const std::int64_t first = firstLineNumber();
    QString result;
    result.reserve(std::min(longest, text.size() + qsizetype(lines.size()) * (separator.size() + 8)));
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

QString ZAddLineNumbersPlain::name() const {
    return QStringLiteral("Add Line Numbers");
}

void ZAddLineNumbersPlain::run(Completion completion) {
    willRun();
    numberWithSeparator(completion, text, QStringLiteral(" "));
}

QString ZAddLineNumbersPeriod::name() const {
    return QStringLiteral("Add Line Numbers 1.");
}

void ZAddLineNumbersPeriod::run(Completion completion) {
    willRun();
    numberWithSeparator(completion, text, QStringLiteral(". "));
}

QString ZAddLineNumbersParenthesis::name() const {
    return QStringLiteral("Add Line Numbers 1)");
}

void ZAddLineNumbersParenthesis::run(Completion completion) {
    willRun();
    numberWithSeparator(completion, text, QStringLiteral(") "));
}

QString ZAddLineNumbersDash::name() const {
    return QStringLiteral("Add Line Numbers 1 -");
}

void ZAddLineNumbersDash::run(Completion completion) {
    willRun();
    numberWithSeparator(completion, text, QStringLiteral(" - "));
}

QString ZAddLineNumbersColon::name() const {
    return QStringLiteral("Add Line Numbers 1:");
}

void ZAddLineNumbersColon::run(Completion completion) {
    willRun();
    numberWithSeparator(completion, text, QStringLiteral(": "));
}

QString ZAddLineNumbersCustom::name() const {
    return QStringLiteral("Add Line Numbers Custom");
}

void ZAddLineNumbersCustom::run(Completion completion) {
    willRun();
    // The text is taken now: what gets numbered is what the run was given.
    const auto onOK = [input = text, completion](const QString& separator) {
        numberWithSeparator(completion, input, separator);
    };
    const auto onCancel = [completion] { ZRunShellCommand::cancelPrompt(completion, true); };
    // Without an editor window there is nobody to ask: the run ends as a Cancel would.
    if (!showPrompt({QStringLiteral("Enter a separator string:"), QString()}, onOK, onCancel)) {
        onCancel();
    }
}

QString ZAddLineNumbersOrdinal::name() const {
    return QStringLiteral("Add Line Numbers Ordinal");
}

void ZAddLineNumbersOrdinal::run(Completion completion) {
    willRun();
    numberWithSeparator(completion, text, QStringLiteral(" "), LineNumberStyle::Ordinal);
}

QString ZAddLineNumbersRomanNumerals::name() const {
    return QStringLiteral("Add Line Numbers Roman Numerals");
}

void ZAddLineNumbersRomanNumerals::run(Completion completion) {
    willRun();
    numberWithSeparator(completion, text, QStringLiteral(" "), LineNumberStyle::Roman);
}

}  // namespace scrivloom

#pragma once

#include <QString>
#include <optional>

#include "Application/Commands/Command.h"

namespace scrivloom {

// Commands that put a number before every line. Counting starts at 0 when the
// setting settings::numberLinesFromZero() reads as 1, else at 1. Lines are joined with
// "\n", without a break after the last one; empty lines are numbered too.

enum class LineNumberStyle {
    // Plain decimal digits, not padded to a common width.
    Decimal,
    // The current locale's ordinal ("1st", "2nd" in English).
    Ordinal,
    // Roman numerals; 0 is the empty numeral.
    Roman,
};

// Each line prefixed with its number in `style` and then `separator`.
QString numberLines(const QString& text, const QString& separator,
                    LineNumberStyle style = LineNumberStyle::Decimal);

// The longest text a numbering command gives back: 256 MiB of UTF-16. Roman
// numerals grow with the line number, so a million empty lines would become
// about a gigabyte; such a run fails instead.
inline constexpr qsizetype kLongestNumberedText = 128 * 1024 * 1024;

// numberLines, or nothing when the result would be longer than `longest`
// UTF-16 units. That is found out from the count of the lines and the lengths
// of their numerals, before any of the result is made; only an ordinal's
// suffix, which its locale gives once it is formatted, can refuse a run on
// the way.
std::optional<QString> numberLinesWithin(const QString& text, const QString& separator, LineNumberStyle style,
                                         qsizetype longest = kLongestNumberedText);

// Asks for the separator; Cancel reports no text (with success).
class ZAddLineNumbersCustom : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom

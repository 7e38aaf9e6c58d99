#pragma once

#include <QString>

#include "Application/Commands/Command.h"

namespace scrivloom {

// Commands that put a number before every line. Counting starts at 0 when the
// setting "numberLinesFromZero" reads as 1, else at 1. Lines are joined with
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

class ZAddLineNumbersPlain : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

class ZAddLineNumbersPeriod : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

class ZAddLineNumbersParenthesis : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

class ZAddLineNumbersDash : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

class ZAddLineNumbersColon : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

// Asks for the separator; Cancel reports no text (with success).
class ZAddLineNumbersCustom : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

class ZAddLineNumbersOrdinal : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

class ZAddLineNumbersRomanNumerals : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom

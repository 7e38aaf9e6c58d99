#pragma once

#include <QString>
#include <optional>

#include "Application/Commands/Command.h"
#include "Application/Transforms/NumbersInText.h"

namespace scrivloom {

// The count typed into the leading-zeros prompt: a base-10 integer (optional
// sign, digits only) from 0 to 999; nothing for anything else, so an
// impossible count never reaches the formatter.
std::optional<int> leadingZerosCount(const QString& answer);

// Asks "How many zeroes?" first. Cancel completes with no text and success;
// an unusable count with no text and failure.
class ZAddLeadingZeros : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom

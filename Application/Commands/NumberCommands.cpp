/*
 * Turns the answer typed into the leading-zeros prompt into a count, and hands that count, with
 * the text taken when the run starts, to addingLeadingZeros. An answer that does not parse
 * completes the run with no text and failure, before the formatter is reached.
 */
#include "Application/Commands/NumberCommands.h"

#include <algorithm>

#include "Application/Commands/Completing.h"
#include "Application/Commands/Prompt.h"

namespace scrivloom {

namespace {

// The largest count accepted, inclusive; parsing clamps anything larger to one past it.
constexpr int kMaximumLeadingZerosCount = 999;

}  // namespace

// Examples: "+12" gives 12, "-0" and "000" give 0, and "1000" is refused. "-3", "", "+", " 5" and
// "1e3" are also refused.
std::optional<int> leadingZerosCount(const QString& answer) {
    QStringView digits = answer;
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.sliced(1);
    }
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    int value = 0;
    for (const QChar c : digits) {
        if (c.unicode() < '0' || c.unicode() > '9') {
            return std::nullopt;
        }
        // Past the limit the exact value no longer matters, only that it is too large.
        value = std::min(value * 10 + (c.unicode() - '0'), kMaximumLeadingZerosCount + 1);
    }
    // A minus sign is let through only on zero, so "-0" still counts as 0.
    if (negative && value != 0) {
        return std::nullopt;
    }
    // The clamp at 1000 means this test also catches answers with many digits, which could
    // otherwise overflow an int.
    if (value > kMaximumLeadingZerosCount) {
        return std::nullopt;
    }
    return value;
}

QString ZAddLeadingZeros::name() const {
    return QStringLiteral("Add Leading Zeros");
}

void ZAddLeadingZeros::run(Completion completion) {
    askFirst(
        PromptRequest{QStringLiteral("How many zeroes?"), QString(), false, name()},
        [input = text, completion](const QString& answer) {
            const std::optional<int> count = leadingZerosCount(answer);
            if (!count) {
                complete(completion, std::nullopt, false);
                return;
            }
            complete(completion, addingLeadingZeros(input, *count), true);
        },
        completion);
}

}  // namespace scrivloom

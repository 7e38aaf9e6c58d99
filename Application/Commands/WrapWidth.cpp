/*
 * Turns the decimal text that settings hold for the two wrap widths into usable widths:
 * decimalIntegerValue parses strictly, and each stored width falls back to a default and is then
 * clamped into int, from its lowest width up to the largest int.
 */
#include "Application/Commands/WrapWidth.h"

#include <QString>
#include <algorithm>
#include <limits>
#include <string>

#include "Application/Commands/Settings.h"

namespace scrivloom {
namespace {

// Widths far beyond any line length behave alike; clamping keeps them in the
// range the wraps count in.
int clampedWidth(std::int64_t value, int lowest) {
    // For example, "99999999999" fits in 64 bits but becomes the largest int, while "0" or "-3"
    // becomes the lowest width.
    return int(std::clamp<std::int64_t>(value, lowest, std::numeric_limits<int>::max()));
}

}  // namespace

std::optional<std::int64_t> decimalIntegerValue(QStringView text) {
    qsizetype at = 0;
    const bool negative = !text.isEmpty() && text.front() == u'-';
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        at = 1;
    }
    // A lone "+" or "-" has no digits and gives nothing.
    if (at == text.size()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        const char16_t unit = text[at].unicode();
        // Any unit outside 0–9 rejects the whole text, as the "a" in "12a" does.
        if (unit < u'0' || unit > u'9') {
            return std::nullopt;
        }
        const int digit = unit - u'0';
        // Accumulating towards the sign keeps the most negative value reachable.
        if (__builtin_mul_overflow(value, 10, &value) ||
            (negative ? __builtin_sub_overflow(value, digit, &value)
                      : __builtin_add_overflow(value, digit, &value))) {
            return std::nullopt;
        }
    }
    return value;
}

int storedWrapLength() {
    const auto stored = settings::wrapLength().get();
    const auto value = stored ? decimalIntegerValue(QString::fromStdString(*stored)) : std::nullopt;
    return clampedWidth(value.value_or(kDefaultWrapLength), kLowestWrapLength);
}

// Unset gives 80 before any parsing. Stored text that does not parse gives 5, and a stored "3" is
// raised to 5.
int storedCodeCommentWrapLength() {
    const auto stored = settings::codeCommentWrapLength().get();
    if (!stored) {
        return kDefaultWrapLength;
    }
    const auto value = decimalIntegerValue(QString::fromStdString(*stored));
    return clampedWidth(value.value_or(kLowestCodeCommentWrapLength), kLowestCodeCommentWrapLength);
}

}  // namespace scrivloom

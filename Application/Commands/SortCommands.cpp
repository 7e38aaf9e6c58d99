/*
 * Implements the line-sorting and duplicate-removing commands. Each one calls willRun, then
 * completes synchronously with the transformed text and success true. Text sorts go to
 * sortLinesByKey, numeric sorts to sortLinesNumerically, and duplicate removal to
 * removingDuplicateLines with its option flags. lineNumericValue decides whether a whole line
 * reads as one C-locale float.
 */
#include "Application/Commands/SortCommands.h"

#include <locale.h>

#include <array>
#include <cstdlib>
#include <string>

#include "Application/Commands/Completing.h"
#include "Application/Commands/LineKeySort.h"
#include "Application/Commands/NumericLineSort.h"

namespace scrivloom {
namespace {

// strtof reads through the process locale, which the application sets from the
// environment; numbers in lines are always read the C way.
locale_t cLocale() {
    // Created once, on the first call; the static's initialisation is thread-safe, and the locale
    // is kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// These are the six characters C's isspace accepts. strtof would skip them at the start of a line,
// so a leading one is refused here: " 5" is not a number.
bool isCBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

}  // namespace

// Only CaseInsensitive turns on case folding; any other option value sorts case-sensitively.
QString sortLines(const QString& text, StringCompareOptions options, bool descending) {
    return sortLinesByKey(text, options == StringCompareOptions::CaseInsensitive, descending);
}

// Answers a value only when strtof consumes the whole line. "3.5" gives 3.5, while "3.5 kg", " 3"
// and "" give nothing. Forms strtof accepts, such as "inf" or "1e3", count as numbers.
std::optional<float> lineNumericValue(QStringView line) {
    if (line.isEmpty() || isCBlank(line.front())) {
        return std::nullopt;
    }
    std::array<char, 64> shortBuffer{};
    std::string longBuffer;
    char* ascii = shortBuffer.data();
    // Lines of up to 63 units use the stack buffer, leaving room for the terminating NUL at index
    // 63. A 64-unit line gets a 65-byte heap string instead.
    if (line.size() >= qsizetype(shortBuffer.size())) {
        longBuffer.resize(std::size_t(line.size()) + 1);
        ascii = longBuffer.data();
    }
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t unit = line[i].unicode();
        // Nothing outside ASCII can be part of a C number, and a NUL would end
        // the C string early.
        if (unit == 0 || unit >= 0x80) {
            return std::nullopt;
        }
        // Narrowing to char keeps the value, because only units below 0x80 reach this point.
        ascii[i] = char(unit);
    }
    ascii[line.size()] = '\0';
    char* end = nullptr;
    const float value = strtof_l(ascii, &end, cLocale());
    // A line with no number at all leaves end at ascii, which is not ascii + size for a non-empty
    // line, so it is rejected as well.
    if (end != ascii + line.size()) {
        return std::nullopt;
    }
    return value;
}

QString ZSortAscending::name() const {
    return QStringLiteral("Sort Ascending");
}

void ZSortAscending::run(Completion completion) {
    willRun();
    complete(completion, sortLines(text, StringCompareOptions::None, false), true);
}

QString ZSortDescending::name() const {
    return QStringLiteral("Sort Descending");
}

void ZSortDescending::run(Completion completion) {
    willRun();
    complete(completion, sortLines(text, StringCompareOptions::None, true), true);
}

QString ZSortAscendingIgnoreCase::name() const {
    return QStringLiteral("Sort Ascending Ignore Case");
}

void ZSortAscendingIgnoreCase::run(Completion completion) {
    willRun();
    complete(completion, sortLines(text, StringCompareOptions::CaseInsensitive, false), true);
}

QString ZSortDescendingIgnoreCase::name() const {
    return QStringLiteral("Sort Descending Ignore Case");
}

void ZSortDescendingIgnoreCase::run(Completion completion) {
    willRun();
    complete(completion, sortLines(text, StringCompareOptions::CaseInsensitive, true), true);
}

QString ZSortAscendingNumerically::name() const {
    return QStringLiteral("Sort Ascending Numerically");
}

void ZSortAscendingNumerically::run(Completion completion) {
    willRun();
    complete(completion, sortLinesNumerically(text, false), true);
}

QString ZSortDescendingNumerically::name() const {
    return QStringLiteral("Sort Descending Numerically");
}

void ZSortDescendingNumerically::run(Completion completion) {
    willRun();
    complete(completion, sortLinesNumerically(text, true), true);
}

QString ZRemoveDuplicates::name() const {
    return QStringLiteral("Remove Duplicates");
}

void ZRemoveDuplicates::run(Completion completion) {
    willRun();
    // Empty options compare lines exactly, with neither whitespace nor case ignored.
    complete(completion, removingDuplicateLines(text, {}), true);
}

QString ZRemoveDuplicatesIgnoreWhitespace::name() const {
    return QStringLiteral("Remove Duplicates Ignoring Whitespace");
}

void ZRemoveDuplicatesIgnoreWhitespace::run(Completion completion) {
    willRun();
    complete(completion, removingDuplicateLines(text, {.ignoreWhitespace = true}), true);
}

QString ZRemoveDuplicatesIgnoreCase::name() const {
    return QStringLiteral("Remove Duplicates Ignoring Case");
}

void ZRemoveDuplicatesIgnoreCase::run(Completion completion) {
    willRun();
    complete(completion, removingDuplicateLines(text, {.ignoreCase = true}), true);
}

QString ZRemoveDuplicatesIgnoreWhitespaceIgnoreCase::name() const {
    return QStringLiteral("Remove Duplicates Ignoring Whitespace and Case");
}

void ZRemoveDuplicatesIgnoreWhitespaceIgnoreCase::run(Completion completion) {
    willRun();
    // C++20 designated initialisers must follow declaration order, so ignoreWhitespace has to come
    // before ignoreCase here.
    complete(completion, removingDuplicateLines(text, {.ignoreWhitespace = true, .ignoreCase = true}), true);
}

}  // namespace scrivloom

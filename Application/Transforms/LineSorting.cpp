#include "Application/Transforms/LineSorting.h"

#include <locale.h>

#include <array>
#include <cstdlib>
#include <string>

#include "Application/Transforms/LineKeySort.h"
#include "Application/Transforms/NumericLineSort.h"

namespace scrivloom {
namespace {

// strtof reads through the process locale, which the application sets from the
// environment; numbers in lines are always read the C way.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

bool isCBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

}  // namespace

QString sortLines(const QString& text, StringCompareOptions options, bool descending) {
    return sortLinesByKey(text, options == StringCompareOptions::CaseInsensitive, descending);
}

std::optional<float> lineNumericValue(QStringView line) {
    if (line.isEmpty() || isCBlank(line.front())) {
        return std::nullopt;
    }
    std::array<char, 64> shortBuffer{};
    std::string longBuffer;
    char* ascii = shortBuffer.data();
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
        ascii[i] = char(unit);
    }
    ascii[line.size()] = '\0';
    char* end = nullptr;
    const float value = strtof_l(ascii, &end, cLocale());
    if (end != ascii + line.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace scrivloom

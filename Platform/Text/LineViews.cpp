#include "Platform/Text/LineViews.h"

#include <algorithm>
#include <bitset>

#include "Platform/Text/Lines.h"

namespace platform {
namespace {

// Every newline scalar lies in the basic plane, so testing code units finds
// exactly the breaks; the table spares a call per unit.
const std::bitset<0x10000>& newlineUnits() {
    static const std::bitset<0x10000> units = [] {
        std::bitset<0x10000> table;
        for (char32_t unit = 0; unit < 0x10000; ++unit) {
            table[unit] = isNewlineScalar(unit);
        }
        return table;
    }();
    return units;
}

}  // namespace

std::vector<QStringView> lineViews(QStringView text) {
    std::vector<QStringView> lines;
    lines.reserve(std::size_t(text.size() / 40 + 1));
    qsizetype start = 0;
    const qsizetype size = text.size();
    const std::bitset<0x10000>& breaks = newlineUnits();
    for (qsizetype i = 0; i < size; ++i) {
        if (breaks[text[i].unicode()]) {
            lines.push_back(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    lines.push_back(text.sliced(start));
    return lines;
}

QString joinLineViews(const std::vector<QStringView>& lines) {
    if (lines.empty()) {
        return QString();
    }
    qsizetype size = qsizetype(lines.size()) - 1;
    for (const QStringView line : lines) {
        size += line.size();
    }
    QString joined(size, Qt::Uninitialized);
    QChar* out = joined.data();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            *out++ = u'\n';
        }
        out = std::copy(lines[i].begin(), lines[i].end(), out);
    }
    return joined;
}

}  // namespace platform

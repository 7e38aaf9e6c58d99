#include "Platform/Text/Utf8Slices.h"

#include <QByteArray>
#include <QChar>
#include <algorithm>
#include <string_view>

#include "Platform/Foundation/AtomicFile.h"

namespace platform {

std::size_t utf8Size(QStringView text) {
    const char16_t* const units = text.utf16();
    const qsizetype count = text.size();
    constexpr qsizetype kBlock = 8;
    std::size_t size = 0;
    qsizetype i = 0;
    while (i < count) {
        // Most text is ASCII: blocks of it are counted whole, in a loop of
        // fixed length the compiler runs in vector registers.
        if (i + kBlock <= count) {
            char16_t high = 0;
            for (qsizetype k = 0; k < kBlock; ++k) {
                high |= units[i + k] & 0xFF80;
            }
            if (high == 0) {
                size += kBlock;
                i += kBlock;
                continue;
            }
        }
        const char16_t unit = units[i];
        if (unit < 0x80) {
            size += 1;
        } else if (unit < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < count && QChar::isLowSurrogate(units[i + 1])) {
            size += 4;
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            size += 1;
        } else {
            size += 3;
        }
        ++i;
    }
    return size;
}

void forEachUtf8Slice(QStringView text, const std::function<void(QByteArrayView)>& take) {
    constexpr qsizetype kSliceUnits = qsizetype(1) << 15;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = std::min(at + kSliceUnits, text.size());
        // A pair is never cut, so each slice's UTF-8 is the whole text's UTF-8
        // of those units.
        if (end < text.size() && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate()) {
            --end;
        }
        take(text.sliced(at, end - at).toUtf8());
        at = end;
    }
}

bool writeUtf8(int fd, QStringView text) {
    bool written = true;
    forEachUtf8Slice(text, [&](QByteArrayView slice) {
        written = written && writeAll(fd, std::string_view(slice.data(), std::size_t(slice.size())));
    });
    return written;
}

}  // namespace platform

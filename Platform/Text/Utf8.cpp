#include "Platform/Text/Utf8.h"

#include <QStringDecoder>
#include <algorithm>

#include "Platform/Text/UninitializedText.h"
#include "Platform/Text/Utf16Blocks.h"

namespace platform {

std::optional<QString> decodedUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // At most one unit per byte; the room a text of longer sequences does not
    // use is never touched.
    QString text = uninitializedText(bytes.size());
    const QChar* end = decoder.appendToBuffer(text.data(), bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    text.truncate(end - text.constData());
    return text;
}

qsizetype unfinishedUtf8Sequence(const char* bytes, qsizetype size) {
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, size); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // a continuation byte: its lead is further back
        }
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

bool isWellFormedUtf16(QStringView text) {
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        // Surrogates are rare: blocks without one are passed over whole, and
        // the units of a block that holds one are looked at one by one.
        i = utf16blocks::skipBlocksOutside(units, i, size, 0xD800, 0xDFFF);
        const qsizetype blockEnd = std::min(i + utf16blocks::kBlock, size);
        while (i < blockEnd) {
            if (QChar::isHighSurrogate(units[i]) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
                i += 2;
            } else if (QChar::isSurrogate(units[i])) {
                return false;
            } else {
                ++i;
            }
        }
    }
    return true;
}

std::optional<QByteArray> encodedUtf8(QStringView text) {
    if (!isWellFormedUtf16(text)) {
        return std::nullopt;
    }
    return text.toUtf8();
}

}  // namespace platform

#include "Platform/Text/Utf8.h"

#include <QStringDecoder>

#include "Platform/Text/UninitializedText.h"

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

bool isWellFormedUtf16(QStringView text) {
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    constexpr qsizetype kBlock = 8;
    qsizetype i = 0;
    while (i < size) {
        // Surrogates are rare: blocks without one are passed over whole, in a
        // loop of fixed length the compiler runs in vector registers.
        if (i + kBlock <= size) {
            bool surrogate = false;
            for (qsizetype k = 0; k < kBlock; ++k) {
                surrogate |= (units[i + k] & 0xF800) == 0xD800;
            }
            if (!surrogate) {
                i += kBlock;
                continue;
            }
        }
        if (QChar::isHighSurrogate(units[i]) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            i += 2;
        } else if (QChar::isSurrogate(units[i])) {
            return false;
        } else {
            ++i;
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

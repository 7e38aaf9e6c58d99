#include "Platform/Text/Utf8.h"

#include <QStringDecoder>

namespace platform {

std::optional<QString> decodedUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

bool isWellFormedUtf16(QStringView text) {
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        // Surrogates are rare; one compare settles every other unit.
        if (units[i] < 0xD800 || units[i] > 0xDFFF) {
            continue;
        }
        if (QChar::isHighSurrogate(units[i]) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            ++i;
        } else {
            return false;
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

#include "Application/Commands/EncodingCommands.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "Application/Commands/Completing.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Text/UninitializedText.h"
#include "Platform/Text/Utf8.h"
#include "Platform/Text/Utf8Slices.h"

namespace scrivloom {

namespace {

int hexDigitValue(char16_t c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void completeWithDecoded(const std::optional<QString>& decoded, const Command::Completion& completion) {
    complete(completion, decoded, decoded.has_value());
}

// An encoding of text that has no UTF-8 form would carry replacement
// characters instead of the text: the run fails and leaves the text alone.
void completeWithEncoded(const QString& text, QString (*encode)(const QString&),
                         const Command::Completion& completion) {
    if (!platform::isWellFormedUtf16(text)) {
        complete(completion, std::nullopt, false);
        return;
    }
    complete(completion, encode(text), true);
}

// base64Encoded() of a text whose UTF-8 is `utf8Size` bytes long. Each slice
// of the UTF-8 is encoded into the result as it is made, so the whole text's
// UTF-8 never sits in memory beside the text and its encoding.
QString base64OfUtf8(QStringView text, std::size_t utf8Size) {
    QString encoded =
        platform::uninitializedText(static_cast<qsizetype>(platform::Base64::encodedSize(utf8Size)));
    char16_t* out = reinterpret_cast<char16_t*>(encoded.data());
    const auto encode = [&out](std::span<const std::uint8_t> bytes) {
        platform::Base64::encodeInto(bytes, out);
        out += platform::Base64::encodedSize(bytes.size());
    };
    // The bytes that did not fill a group of three wait for the next slice.
    std::array<std::uint8_t, 3> waiting{};
    std::size_t waited = 0;
    platform::forEachUtf8Slice(text, [&](QByteArrayView slice) {
        auto bytes =
            std::span(reinterpret_cast<const std::uint8_t*>(slice.data()), std::size_t(slice.size()));
        if (waited > 0) {
            const std::size_t filling = std::min(waiting.size() - waited, bytes.size());
            std::copy_n(bytes.begin(), filling, waiting.begin() + std::ptrdiff_t(waited));
            waited += filling;
            bytes = bytes.subspan(filling);
            if (waited < waiting.size()) {
                return;
            }
            encode(waiting);
            waited = 0;
        }
        const std::size_t whole = bytes.size() - bytes.size() % 3;
        encode(bytes.first(whole));
        waited = bytes.size() - whole;
        std::copy_n(bytes.begin() + std::ptrdiff_t(whole), waited, waiting.begin());
    });
    encode(std::span(waiting).first(waited));
    return encoded;
}

}  // namespace

QString base64Encoded(const QString& text) {
    return base64OfUtf8(text, platform::utf8Size(text));
}

std::optional<QString> base64Decoded(const QString& text) {
    // Only the strict form is accepted: the shared lenient decoder skips line
    // breaks and accepts missing padding, as property lists need.
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    std::size_t(text.size()));
    if (units.size() % 4 != 0) {
        return std::nullopt;
    }
    // The bytes are decoded a slice at a time into a buffer that stays in the
    // cache, and their UTF-8 at once into the result, which has room for one
    // unit per byte and is cut to what was decoded.
    constexpr std::size_t kSliceUnits = std::size_t(1) << 16;
    constexpr std::size_t kLongestSequence = 4;
    QString decoded =
        platform::uninitializedText(qsizetype(platform::Base64::strictDecodedCapacity(units.size())));
    QChar* out = decoded.data();
    const auto bytes = std::make_unique_for_overwrite<char[]>(
        kLongestSequence + platform::Base64::strictDecodedCapacity(std::min(kSliceUnits, units.size())));
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    qsizetype carried = 0;
    for (std::size_t at = 0; at < units.size(); at += kSliceUnits) {
        const std::u16string_view slice = units.substr(at, kSliceUnits);
        const bool last = at + slice.size() == units.size();
        // Padding ends only the whole text, never a slice before its end.
        if (!last && slice.back() == u'=') {
            return std::nullopt;
        }
        const std::optional<std::size_t> got =
            platform::Base64::decodeStrictInto(slice, reinterpret_cast<std::uint8_t*>(bytes.get()) + carried);
        if (!got) {
            return std::nullopt;
        }
        // A sequence cut by the slice's end waits for the next slice; at the
        // end the whole rest is decoded, so a cut-off sequence fails.
        const qsizetype filled = carried + qsizetype(*got);
        carried = last ? 0 : platform::unfinishedUtf8Sequence(bytes.get(), filled);
        out = decoder.appendToBuffer(out, QByteArrayView(bytes.get(), filled - carried));
        if (decoder.hasError()) {
            return std::nullopt;
        }
        std::copy_n(bytes.get() + filled - carried, carried, bytes.get());
    }
    decoded.truncate(out - decoded.constData());
    return decoded;
}

QString percentEncodedEveryByte(const QString& text) {
    static constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        encoded += u'%';
        encoded += QChar(kHexDigits[value >> 4]);
        encoded += QChar(kHexDigits[value & 0x0F]);
    }
    return encoded;
}

std::optional<QString> percentDecoded(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            decoded += bytes[i];
            continue;
        }
        if (i + 2 >= bytes.size()) {
            return std::nullopt;
        }
        const int high = hexDigitValue(static_cast<unsigned char>(bytes[i + 1]));
        const int low = hexDigitValue(static_cast<unsigned char>(bytes[i + 2]));
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return platform::decodedUtf8(decoded);
}

QString ZBase64Encode::name() const {
    return QStringLiteral("Base64 Encode");
}

void ZBase64Encode::run(Completion completion) {
    willRun();
    // The size of the UTF-8 and whether there is one come from one reading.
    const std::optional<std::size_t> utf8Size = platform::wellFormedUtf8Size(text);
    if (!utf8Size) {
        complete(completion, std::nullopt, false);
        return;
    }
    complete(completion, base64OfUtf8(text, *utf8Size), true);
}

QString ZBase64Decode::name() const {
    return QStringLiteral("Base64 Decode");
}

void ZBase64Decode::run(Completion completion) {
    willRun();
    completeWithDecoded(base64Decoded(text), completion);
}

QString ZURLEncode::name() const {
    return QStringLiteral("URL Encode");
}

void ZURLEncode::run(Completion completion) {
    willRun();
    completeWithEncoded(text, percentEncodedEveryByte, completion);
}

QString ZURLDecode::name() const {
    return QStringLiteral("URL Decode");
}

void ZURLDecode::run(Completion completion) {
    willRun();
    completeWithDecoded(percentDecoded(text), completion);
}

}  // namespace scrivloom

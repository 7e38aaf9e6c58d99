#include "Application/Transforms/TextEncodings.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/ConcurrentPerform.h"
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

std::span<const std::uint8_t> bytesOf(QByteArrayView slice) {
    return std::span(reinterpret_cast<const std::uint8_t*>(slice.data()), std::size_t(slice.size()));
}

// Encodes UTF-8 that arrives in slices as Base64 at `out`, a whole group of
// three bytes at a time; the bytes of a group that a slice leaves unfinished
// wait for the next one.
class GroupEncoder {
public:
    explicit GroupEncoder(char16_t* out) : out_(out) {}

    void take(std::span<const std::uint8_t> bytes) {
        if (waited_ > 0) {
            const std::size_t filling = std::min(waiting_.size() - waited_, bytes.size());
            std::copy_n(bytes.begin(), filling, waiting_.begin() + std::ptrdiff_t(waited_));
            waited_ += filling;
            bytes = bytes.subspan(filling);
            if (waited_ < waiting_.size()) {
                return;
            }
            encode(waiting_);
            waited_ = 0;
        }
        const std::size_t whole = bytes.size() - bytes.size() % 3;
        encode(bytes.first(whole));
        waited_ = bytes.size() - whole;
        std::copy_n(bytes.begin() + std::ptrdiff_t(whole), waited_, waiting_.begin());
    }

    // The bytes of the last group, which no slice has finished yet.
    std::span<const std::uint8_t> waiting() const { return std::span(waiting_).first(waited_); }

private:
    void encode(std::span<const std::uint8_t> bytes) {
        platform::Base64::encodeInto(bytes, out_);
        out_ += platform::Base64::encodedSize(bytes.size());
    }

    char16_t* out_;
    std::array<std::uint8_t, 3> waiting_{};
    std::size_t waited_ = 0;
};

// base64Encoded() of a text whose UTF-8 is `utf8Size` bytes long. Each slice
// of the UTF-8 is encoded into the result as it is made, so the whole text's
// UTF-8 never sits in memory beside the text and its encoding.
QString base64OfUtf8(QStringView text, std::size_t utf8Size) {
    QString encoded =
        platform::uninitializedText(static_cast<qsizetype>(platform::Base64::encodedSize(utf8Size)));
    char16_t* const out = reinterpret_cast<char16_t*>(encoded.data());
    GroupEncoder encoder(out);
    platform::forEachUtf8Slice(text, [&encoder](QByteArrayView slice) { encoder.take(bytesOf(slice)); });
    // The last group, with its padding.
    platform::Base64::encodeInto(encoder.waiting(),
                                 out + platform::Base64::encodedSize(utf8Size - utf8Size % 3));
    return encoded;
}

// Texts from this size on are encoded in parts at the same time.
constexpr qsizetype kPartedUnits = qsizetype(1) << 19;
constexpr std::size_t kLeastPartBytes = std::size_t(1) << 18;

// base64Encoded() of a large text made in parts at the same time: reading a
// text of many megabytes from memory and first writing its encoding's fresh
// pages go faster on several threads. Each part's UTF-8 starts at the offset
// that the parts before it make; the groups of three bytes that two parts
// share are encoded once every part is done. Nothing when `wellFormedOnly`
// and the text holds an unpaired surrogate.
std::optional<QString> base64InParts(QStringView text, bool wellFormedOnly) {
    const std::size_t parts =
        platform::Dispatch::concurrentParts(std::size_t(text.size()) * sizeof(char16_t), kLeastPartBytes);
    // No part ends inside a pair, so the parts' UTF-8 is the text's.
    std::vector<qsizetype> bounds{0};
    for (std::size_t k = 1; k < parts; ++k) {
        qsizetype bound = qsizetype(std::size_t(text.size()) * k / parts);
        if (text[bound - 1].isHighSurrogate() && text[bound].isLowSurrogate()) {
            ++bound;
        }
        bounds.push_back(bound);
    }
    bounds.push_back(text.size());
    const auto part = [&](std::size_t k) { return text.sliced(bounds[k], bounds[k + 1] - bounds[k]); };

    std::vector<std::optional<std::size_t>> sizes(parts);
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t k) {
        sizes[k] = wellFormedOnly ? platform::wellFormedUtf8Size(part(k)) : platform::utf8Size(part(k));
    });
    std::vector<std::size_t> starts{0};
    for (const std::optional<std::size_t>& size : sizes) {
        if (!size) {
            return std::nullopt;
        }
        starts.push_back(starts.back() + *size);
    }
    QString encoded =
        platform::uninitializedText(static_cast<qsizetype>(platform::Base64::encodedSize(starts.back())));
    char16_t* const out = reinterpret_cast<char16_t*>(encoded.data());

    // Each part's first bytes finish the group that the part before it
    // began; its last ones begin a group that the next part finishes.
    struct Ends {
        std::array<std::uint8_t, 3> bytes{};
        std::size_t first = 0;
        std::size_t last = 0;
    };
    std::vector<Ends> ends(parts);
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t k) {
        Ends& own = ends[k];
        const std::size_t finishing = (3 - starts[k] % 3) % 3;
        GroupEncoder encoder(out + platform::Base64::encodedSize(starts[k] + finishing));
        platform::forEachUtf8Slice(part(k), [&](QByteArrayView slice) {
            std::span<const std::uint8_t> bytes = bytesOf(slice);
            const std::size_t taking = std::min(finishing - own.first, bytes.size());
            std::copy_n(bytes.begin(), taking, own.bytes.begin() + std::ptrdiff_t(own.first));
            own.first += taking;
            encoder.take(bytes.subspan(taking));
        });
        const std::span<const std::uint8_t> waiting = encoder.waiting();
        own.last = waiting.size();
        std::copy(waiting.begin(), waiting.end(), own.bytes.begin() + std::ptrdiff_t(own.first));
    });
    for (std::size_t k = 0; k < parts; ++k) {
        const Ends& own = ends[k];
        std::array<std::uint8_t, 3> group{};
        std::copy_n(own.bytes.begin() + std::ptrdiff_t(own.first), own.last, group.begin());
        std::size_t filled = own.last;
        if (k + 1 < parts && own.last > 0) {
            std::copy_n(ends[k + 1].bytes.begin(), ends[k + 1].first, group.begin() + std::ptrdiff_t(filled));
            filled += ends[k + 1].first;
        }
        // The text's last group gets its padding here.
        platform::Base64::encodeInto(std::span(group).first(filled),
                                     out + platform::Base64::encodedSize(starts[k + 1] - own.last));
    }
    return encoded;
}

}  // namespace

// The unpaired surrogate is found while the text's UTF-8 is counted, so the
// text is read once.
std::optional<QString> base64EncodedIfWellFormed(const QString& text) {
    if (text.size() >= kPartedUnits) {
        return base64InParts(text, true);
    }
    const std::optional<std::size_t> utf8Size = platform::wellFormedUtf8Size(text);
    if (!utf8Size) {
        return std::nullopt;
    }
    return base64OfUtf8(text, *utf8Size);
}

QString base64Encoded(const QString& text) {
    if (text.size() >= kPartedUnits) {
        return *base64InParts(text, false);
    }
    return base64OfUtf8(text, platform::utf8Size(text));
}

QString percentEncodedEveryByte(const QString& text) {
    static constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString encoded = platform::reservedText(bytes.size() * 3);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        encoded += u'%';
        encoded += QChar(kHexDigits[value >> 4]);
        encoded += QChar(kHexDigits[value & 0x0F]);
    }
    return encoded;
}

std::optional<QString> percentEncodedIfWellFormed(const QString& text) {
    if (!platform::isWellFormedUtf16(text)) {
        return std::nullopt;
    }
    return percentEncodedEveryByte(text);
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

}  // namespace scrivloom

#include "Platform/Text/Utf8.h"

#include <algorithm>
#include <bit>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Foundation/Utf8Check.h"
#include "Platform/Text/UninitializedText.h"
#include "Platform/Text/Utf16Blocks.h"

namespace platform {

namespace {

// Decodes the sequence of two to four bytes that starts with the byte from
// 0x80 up at `text[at]` into `out`, which moves past its units; answers how
// many bytes it takes, or 0 when no well-formed sequence starts there.
std::size_t decodeSequence(std::string_view text, std::size_t at, char16_t*& out) {
    const std::size_t length = utf8SequenceLength(text, at);
    const auto bits = [&](std::size_t i, unsigned mask) {
        return char32_t(static_cast<unsigned char>(text[at + i]) & mask);
    };
    switch (length) {
        case 2:
            *out++ = char16_t(bits(0, 0x1F) << 6 | bits(1, 0x3F));
            break;
        case 3:
            *out++ = char16_t(bits(0, 0x0F) << 12 | bits(1, 0x3F) << 6 | bits(2, 0x3F));
            break;
        case 4: {
            const char32_t scalar =
                bits(0, 0x07) << 18 | bits(1, 0x3F) << 12 | bits(2, 0x3F) << 6 | bits(3, 0x3F);
            *out++ = char16_t(0xD800 + ((scalar - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + (scalar & 0x3FF));
            break;
        }
        default:
            return 0;
    }
    return length;
}

}  // namespace

std::optional<qsizetype> utf8DecodedInto(QByteArrayView text, char16_t* out) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype size = text.size();
    const std::string_view view(text.data(), std::size_t(size));
    char16_t* const start = out;
    qsizetype at = 0;
    while (at < size) {
#if defined(__SSE2__)
        // Sixteen bytes at a time while they are ASCII. A block is widened
        // whole even when it is not (its units never reach past one per byte
        // consumed), and the units from its first other byte on are written
        // again below.
        const __m128i zero = _mm_setzero_si128();
        while (at + 16 <= size) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(block, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(block, zero));
            const auto high = unsigned(_mm_movemask_epi8(block));
            const int ascii = high == 0 ? 16 : std::countr_zero(high);
            at += ascii;
            out += ascii;
            if (high != 0) {
                break;
            }
        }
#endif
        // One unit or sequence at a time through a run of longer sequences,
        // and at the end; back to whole blocks at the next ASCII byte.
        while (at < size) {
            if (bytes[at] < 0x80) {
#if defined(__SSE2__)
                if (at + 16 <= size) {
                    break;
                }
#endif
                *out++ = bytes[at++];
                continue;
            }
            const std::size_t taken = decodeSequence(view, std::size_t(at), out);
            if (taken == 0) {
                return std::nullopt;
            }
            at += qsizetype(taken);
        }
    }
    return out - start;
}

std::optional<QString> decodedUtf8(QByteArrayView bytes) {
    // At most one unit per byte.
    QString text = uninitializedText(bytes.size());
    const std::optional<qsizetype> units = utf8DecodedInto(bytes, reinterpret_cast<char16_t*>(text.data()));
    if (!units) {
        return std::nullopt;
    }
    cutTo(text, *units);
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

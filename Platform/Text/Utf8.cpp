#include "Platform/Text/Utf8.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Text/UninitializedText.h"
#include "Platform/Text/Utf16Blocks.h"

namespace platform {

namespace {

bool continues(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes the sequence of two to four bytes that starts with the byte from
// 0x80 up at `bytes[at]` into `out`, which moves past its units; answers how
// many bytes it takes, or 0 when it is not a valid sequence: a lone
// continuation byte, an overlong form, a surrogate, a scalar past U+10FFFF or
// a sequence cut off by the end.
int decodeSequence(const unsigned char* bytes, qsizetype at, qsizetype size, char16_t*& out) {
    const unsigned lead = bytes[at];
    if (lead < 0xC2 || lead > 0xF4) {
        return 0;
    }
    if (lead < 0xE0) {
        if (at + 1 >= size || !continues(bytes[at + 1])) {
            return 0;
        }
        *out++ = char16_t((lead & 0x1F) << 6 | (bytes[at + 1] & 0x3F));
        return 2;
    }
    // The second byte's range excludes overlong forms after E0 and F0,
    // surrogates after ED and scalars past U+10FFFF after F4.
    const unsigned second = at + 1 < size ? bytes[at + 1] : 0;
    const unsigned least = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned most = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (second < least || second > most) {
        return 0;
    }
    if (lead < 0xF0) {
        if (at + 2 >= size || !continues(bytes[at + 2])) {
            return 0;
        }
        *out++ = char16_t((lead & 0x0F) << 12 | (second & 0x3F) << 6 | (bytes[at + 2] & 0x3F));
        return 3;
    }
    if (at + 3 >= size || !continues(bytes[at + 2]) || !continues(bytes[at + 3])) {
        return 0;
    }
    const char32_t scalar =
        (lead & 0x07) << 18 | (second & 0x3F) << 12 | (bytes[at + 2] & 0x3F) << 6 | (bytes[at + 3] & 0x3F);
    *out++ = char16_t(0xD800 + ((scalar - 0x10000) >> 10));
    *out++ = char16_t(0xDC00 + (scalar & 0x3FF));
    return 4;
}

}  // namespace

std::optional<qsizetype> utf8DecodedInto(QByteArrayView text, char16_t* out) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype size = text.size();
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
            const int taken = decodeSequence(bytes, at, size, out);
            if (taken == 0) {
                return std::nullopt;
            }
            at += taken;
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
    text.truncate(*units);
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

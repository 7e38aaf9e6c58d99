#include "Platform/Foundation/Base64.h"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace platform::Base64 {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int8_t kInvalid = -1;

constexpr std::array<std::int8_t, 256> makeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    table.fill(kInvalid);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}
constexpr auto kDecodeTable = makeDecodeTable();

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::size_t encodedSize(std::size_t byteCount) {
    return (byteCount + 2) / 3 * 4;
}

namespace {

// The two characters of every 12 bits, the first in the low half, as two
// char16_t units lie in memory: one look-up and one store make two
// characters of UTF-16 output.
constexpr std::array<std::uint32_t, 4096> makePairTable() {
    std::array<std::uint32_t, 4096> table{};
    for (std::size_t bits = 0; bits < table.size(); ++bits) {
        table[bits] = std::uint32_t(std::uint8_t(kAlphabet[bits >> 6])) |
                      std::uint32_t(std::uint8_t(kAlphabet[bits & 0x3f])) << 16;
    }
    return table;
}
constexpr auto kPairTable = makePairTable();
// The same pairs as two bytes, for text of bytes.
constexpr std::array<std::uint16_t, 4096> makeBytePairTable() {
    std::array<std::uint16_t, 4096> table{};
    for (std::size_t bits = 0; bits < table.size(); ++bits) {
        table[bits] =
            std::uint16_t(std::uint8_t(kAlphabet[bits >> 6]) | std::uint8_t(kAlphabet[bits & 0x3f]) << 8);
    }
    return table;
}
constexpr auto kBytePairTable = makeBytePairTable();
static_assert(std::endian::native == std::endian::little, "the pairs are laid out for little-endian units");

#if defined(__x86_64__)
// Twelve bytes at a time into sixteen characters, while sixteen bytes can be
// read: the bytes of each group of three are spread over four lanes, each
// lane's six bits moved into place by two multiplications, and the alphabet
// reached by adding an offset picked for the range the value falls in.
template <typename Char>
__attribute__((target("ssse3"))) std::size_t encodeBlocks(std::span<const std::uint8_t> bytes, Char* out) {
    const __m128i spread = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m128i offsets =
        _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                      '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    std::size_t i = 0;
    for (; i + 16 <= bytes.size(); i += 12) {
        const __m128i in =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i)), spread);
        const __m128i high =
            _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
        const __m128i low =
            _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
        const __m128i values = _mm_or_si128(high, low);
        // 0 for A-Z, 1 for a-z, 2-11 for the digits, 12 and 13 for "+" and "/".
        __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
        range =
            _mm_or_si128(range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), values), _mm_set1_epi8(13)));
        const __m128i text = _mm_add_epi8(_mm_shuffle_epi8(offsets, range), values);
        if constexpr (sizeof(Char) == 2) {
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(text, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(text, zero));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), text);
        }
        out += 16;
    }
    return i;
}

bool hasShuffles() {
    static const bool supported = [] {
        // Safe even before the compiler's own start-up code has asked the processor.
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return supported;
}
#endif

// Whole groups of three bytes; answers how many bytes were encoded.
template <typename Char>
std::size_t encodeGroups(std::span<const std::uint8_t> bytes, Char* out) {
    std::size_t i = 0;
#if defined(__x86_64__)
    if (hasShuffles()) {
        i = encodeBlocks(bytes, out);
        out += i / 3 * 4;
    }
#endif
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        if constexpr (sizeof(Char) == 2) {
            const std::uint32_t pairs[2] = {kPairTable[group >> 12], kPairTable[group & 0xfff]};
            std::memcpy(out, pairs, sizeof pairs);
            out += 4;
        } else {
            const std::uint16_t pairs[2] = {kBytePairTable[group >> 12], kBytePairTable[group & 0xfff]};
            std::memcpy(out, pairs, sizeof pairs);
            out += 4;
        }
    }
    return i;
}

}  // namespace

template <typename Char>
void encodeInto(std::span<const std::uint8_t> bytes, Char* out) {
    const std::size_t i = encodeGroups(bytes, out);
    out += i / 3 * 4;
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        const std::uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        *out++ = Char(kAlphabet[(group >> 18) & 0x3f]);
        *out++ = Char(kAlphabet[(group >> 12) & 0x3f]);
        *out++ = Char(rest == 2 ? kAlphabet[(group >> 6) & 0x3f] : '=');
        *out++ = Char('=');
    }
}

template void encodeInto<char>(std::span<const std::uint8_t>, char*);
template void encodeInto<char16_t>(std::span<const std::uint8_t>, char16_t*);

std::string encode(std::span<const std::uint8_t> bytes) {
    std::string out(encodedSize(bytes.size()), '\0');
    encodeInto(bytes, out.data());
    return out;
}

template <typename Char>
bool Decoder::addUnits(std::basic_string_view<Char> text, std::vector<std::uint8_t>& out) {
    for (const Char unit : text) {
        if (failed_) {
            return false;
        }
        // Nothing beyond one byte belongs to the alphabet.
        if (std::make_unsigned_t<Char>(unit) > 0xFF) {
            failed_ = true;
            break;
        }
        const char c = char(unit);
        if (isSpace(c)) {
            continue;
        }
        if (c == '=') {
            // Padding only completes a group that holds two or three sextets.
            failed_ = sextets_ + padding_ < 2 || sextets_ + padding_ >= 4;
            ++padding_;
            continue;
        }
        const std::int8_t value = kDecodeTable[static_cast<unsigned char>(c)];
        if (value == kInvalid || padding_ > 0) {
            failed_ = true;
            break;
        }
        group_ = (group_ << 6) | static_cast<std::uint32_t>(value);
        if (++sextets_ == 4) {
            out.push_back(static_cast<std::uint8_t>(group_ >> 16));
            out.push_back(static_cast<std::uint8_t>(group_ >> 8));
            out.push_back(static_cast<std::uint8_t>(group_));
            group_ = 0;
            sextets_ = 0;
        }
    }
    return !failed_;
}

bool Decoder::add(std::string_view text, std::vector<std::uint8_t>& out) {
    return addUnits(text, out);
}

bool Decoder::add(std::u16string_view text, std::vector<std::uint8_t>& out) {
    return addUnits(text, out);
}

bool Decoder::finish(std::vector<std::uint8_t>& out) {
    if (failed_ || (padding_ > 0 && sextets_ + padding_ != 4) || sextets_ == 1) {
        failed_ = true;
        return false;
    }
    if (sextets_ == 2) {
        out.push_back(static_cast<std::uint8_t>(group_ >> 4));
    } else if (sextets_ == 3) {
        out.push_back(static_cast<std::uint8_t>(group_ >> 10));
        out.push_back(static_cast<std::uint8_t>(group_ >> 2));
    }
    return true;
}

namespace {

template <typename Char>
std::optional<std::vector<std::uint8_t>> decodeUnits(std::basic_string_view<Char> text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    Decoder decoder;
    if (!decoder.add(text, out) || !decoder.finish(out)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
    return decodeUnits(text);
}

std::optional<std::vector<std::uint8_t>> decode(std::u16string_view text) {
    return decodeUnits(text);
}

std::size_t strictDecodedCapacity(std::size_t unitCount) {
    return unitCount / 4 * 3;
}

namespace {

// Decodes whole blocks of sixteen characters of the alphabet from the start
// of `text` into `out` and answers how many characters it decoded: up to the
// block that holds any other character, which the caller then looks at one by
// one. In vector registers where the target has them, since the compiler does
// not map the loop of single characters that way.
std::size_t decodeStrictBlocks([[maybe_unused]] std::u16string_view text,
                               [[maybe_unused]] std::uint8_t* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const auto inRange = [](__m128i units, char16_t first, char16_t last) {
        // Subtracting `first` (wrapping) leaves at most `last - first`, which
        // then saturates to zero, only for the units in the range.
        return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(units, _mm_set1_epi16(short(first))),
                                              _mm_set1_epi16(short(last - first))),
                               _mm_setzero_si128());
    };
    // The value of each unit (six bits), and in `valid` which units have one.
    const auto values = [&inRange](__m128i units, __m128i& valid) {
        const __m128i upper = inRange(units, u'A', u'Z');
        const __m128i lower = inRange(units, u'a', u'z');
        const __m128i digit = inRange(units, u'0', u'9');
        const __m128i plus = _mm_cmpeq_epi16(units, _mm_set1_epi16('+'));
        const __m128i slash = _mm_cmpeq_epi16(units, _mm_set1_epi16('/'));
        valid = _mm_or_si128(_mm_or_si128(_mm_or_si128(upper, lower), _mm_or_si128(digit, plus)), slash);
        const __m128i offset =
            _mm_or_si128(_mm_or_si128(_mm_and_si128(upper, _mm_set1_epi16(-'A')),
                                      _mm_and_si128(lower, _mm_set1_epi16(26 - 'a'))),
                         _mm_or_si128(_mm_or_si128(_mm_and_si128(digit, _mm_set1_epi16(52 - '0')),
                                                   _mm_and_si128(plus, _mm_set1_epi16(62 - '+'))),
                                      _mm_and_si128(slash, _mm_set1_epi16(63 - '/'))));
        return _mm_add_epi16(units, offset);
    };
    // Two sextets make twelve bits in each 32-bit lane, two of those 24 bits.
    const __m128i sextetPairs = _mm_set1_epi32(0x00010040);
    const __m128i twelvePairs = _mm_set1_epi32(0x00011000);
    constexpr std::size_t kBlock = 16;
    for (; i + kBlock < text.size(); i += kBlock) {
        __m128i validLow;
        __m128i validHigh;
        const __m128i low =
            values(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i)), validLow);
        const __m128i high =
            values(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 8)), validHigh);
        if (_mm_movemask_epi8(_mm_and_si128(validLow, validHigh)) != 0xFFFF) {
            break;
        }
        const __m128i twelves =
            _mm_packs_epi32(_mm_madd_epi16(low, sextetPairs), _mm_madd_epi16(high, sextetPairs));
        alignas(16) std::uint32_t groups[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(groups), _mm_madd_epi16(twelves, twelvePairs));
        // Each group's three bytes go out in one store of four, the fourth
        // overwritten by the next group; the last block of the text is left
        // to the caller, so the store never reaches past the output.
        for (const std::uint32_t group : groups) {
            const std::uint32_t bytes = __builtin_bswap32(group << 8);
            std::memcpy(out, &bytes, sizeof bytes);
            out += 3;
        }
    }
#endif
    return i;
}

}  // namespace

std::optional<std::size_t> decodeStrictInto(std::u16string_view text, std::uint8_t* out) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == u'=') {
        ++padding;
    }
    const std::size_t body = text.size() - padding;
    // The value of a unit, negative for anything outside the alphabet; the
    // values of a whole text are ORed together and checked once at the end,
    // so the loop has no branch on the data.
    const auto value = [](char16_t unit) -> std::int32_t {
        return unit <= 0xFF ? kDecodeTable[unit] : std::int32_t(kInvalid);
    };
    std::int32_t seen = 0;
    std::uint8_t* const start = out;
    std::size_t i = decodeStrictBlocks(text.substr(0, body), out);
    out += i / 4 * 3;
    for (; i + 4 <= body; i += 4) {
        const std::int32_t a = value(text[i]);
        const std::int32_t b = value(text[i + 1]);
        const std::int32_t c = value(text[i + 2]);
        const std::int32_t d = value(text[i + 3]);
        seen |= a | b | c | d;
        const std::uint32_t group =
            std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6 | std::uint32_t(d);
        out[0] = std::uint8_t(group >> 16);
        out[1] = std::uint8_t(group >> 8);
        out[2] = std::uint8_t(group);
        out += 3;
    }
    // The two or three characters that the padding completes.
    std::uint32_t group = 0;
    for (std::size_t k = i; k < body; ++k) {
        const std::int32_t v = value(text[k]);
        seen |= v;
        group = group << 6 | std::uint32_t(v & 0x3F);
    }
    if (seen < 0) {
        return std::nullopt;
    }
    if (body - i == 2) {
        *out++ = std::uint8_t(group >> 4);
    } else if (body - i == 3) {
        *out++ = std::uint8_t(group >> 10);
        *out++ = std::uint8_t(group >> 2);
    }
    return std::size_t(out - start);
}

}  // namespace platform::Base64

#include "ZedEzedid/Internals/Util/ZEDEJsonWriter.h"

#include <bit>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Foundation/Utf8Check.h"
#include "ZedEzedid/Internals/Util/ZEDECoding.h"

namespace zedezedid {
namespace {

// The escape of an ASCII byte that JSON text may not hold as it is; null for
// the others.
const char* shortEscape(unsigned char byte) {
    switch (byte) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\b':
            return "\\b";
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\f':
            return "\\f";
        case '\r':
            return "\\r";
        default:
            return nullptr;
    }
}

// Whether a byte goes into JSON text as it is and needs no UTF-8 check:
// printable ASCII other than '"' and '\\'.
bool isPlainAscii(unsigned char byte) {
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

#if defined(__SSE2__)
// One bit per byte that is not plain ASCII, the first byte lowest.
unsigned specialBytes(__m128i bytes) {
    // As signed bytes, the control characters and every byte from 0x80 up
    // are all less than a space.
    const __m128i special = _mm_or_si128(
        _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
    return static_cast<unsigned>(_mm_movemask_epi8(special));
}

__m128i load16(const char* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

template <typename Word>
Word loadWord(const char* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}
#endif

// Whether every byte of `value` is plain ASCII. Most strings of a log are a
// few bytes long: they are judged in one step from two loads that overlap,
// never reading past the end.
bool isAllPlainAscii(std::string_view value) {
    const char* bytes = value.data();
    const std::size_t size = value.size();
#if defined(__SSE2__)
    if (size >= 16) {
        for (std::size_t i = 0; i + 16 < size; i += 16) {
            if (specialBytes(load16(bytes + i)) != 0) {
                return false;
            }
        }
        return specialBytes(load16(bytes + size - 16)) == 0;
    }
    if (size >= 8) {
        return specialBytes(_mm_set_epi64x(loadWord<std::int64_t>(bytes + size - 8),
                                           loadWord<std::int64_t>(bytes))) == 0;
    }
    // Lanes left over hold a plain letter.
    constexpr std::int32_t kPlain = 0x61616161;
    if (size >= 4) {
        return specialBytes(_mm_set_epi32(kPlain, kPlain, loadWord<std::int32_t>(bytes + size - 4),
                                          loadWord<std::int32_t>(bytes))) == 0;
    }
#endif
    for (std::size_t i = 0; i < size; ++i) {
        if (!isPlainAscii(static_cast<unsigned char>(bytes[i]))) {
            return false;
        }
    }
    return true;
}

// The length of the leading run of plain ASCII.
std::size_t plainAsciiPrefix(std::string_view value) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= value.size(); i += 16) {
        if (const unsigned special = specialBytes(load16(value.data() + i))) {
            return i + static_cast<std::size_t>(std::countr_zero(special));
        }
    }
#endif
    while (i < value.size() && isPlainAscii(static_cast<unsigned char>(value[i]))) {
        ++i;
    }
    return i;
}

}  // namespace

void ZEDEJsonWriter::separate() {
    if (!text_.empty()) {
        const char last = text_.back();
        if (last != '{' && last != '[' && last != ':') {
            text_ += ',';
        }
    }
}

void ZEDEJsonWriter::beginObject() {
    separate();
    text_ += '{';
}

void ZEDEJsonWriter::endObject() {
    text_ += '}';
}

void ZEDEJsonWriter::beginArray() {
    separate();
    text_ += '[';
}

void ZEDEJsonWriter::endArray() {
    text_ += ']';
}

void ZEDEJsonWriter::key(std::string_view name) {
    separate();
    appendQuoted(name);
    text_ += ':';
}

void ZEDEJsonWriter::writeString(std::string_view value) {
    separate();
    appendQuoted(value);
}

void ZEDEJsonWriter::appendQuoted(std::string_view value) {
    if (isAllPlainAscii(value)) {
        // The common case: one look at each byte, then the quotes and the
        // text placed with one growth of the string.
        const std::size_t at = text_.size();
        text_.append(value.size() + 2, '"');
        std::memcpy(text_.data() + at + 1, value.data(), value.size());
        return;
    }
    const std::size_t first = plainAsciiPrefix(value);
    // The prefix is ASCII, so no sequence starts before `first`.
    if (!platform::isWellFormedUtf8(value.substr(first))) {
        // Rare: the tree's own printer decides how the broken bytes are replaced.
        text_ += ZEDEJsonText(ZEDEJson(std::string(value)));
        return;
    }
    text_ += '"';
    std::size_t plain = 0;
    for (std::size_t i = first; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            continue;
        }
        text_.append(value, plain, i - plain);
        plain = i + 1;
        if (const char* escape = shortEscape(byte)) {
            text_ += escape;
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            const char unicode[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
            text_.append(unicode, sizeof unicode);
        }
    }
    text_.append(value, plain, value.size() - plain);
    text_ += '"';
}

void ZEDEJsonWriter::writeNumber(std::int64_t value) {
    separate();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text_.append(digits, end);
}

void ZEDEJsonWriter::writeJsonText(std::string_view json) {
    separate();
    text_ += json;
}

void ZEDEJsonWriter::writeBool(bool value) {
    separate();
    text_ += value ? "true" : "false";
}

void ZEDEJsonWriter::writeJson(const ZEDEJson& value) {
    switch (value.type()) {
        case ZEDEJson::value_t::object:
            beginObject();
            for (auto member = value.begin(); member != value.end(); ++member) {
                key(member.key());
                writeJson(member.value());
            }
            endObject();
            return;
        case ZEDEJson::value_t::array:
            beginArray();
            for (const auto& element : value) {
                writeJson(element);
            }
            endArray();
            return;
        case ZEDEJson::value_t::string:
            writeString(value.get_ref<const std::string&>());
            return;
        case ZEDEJson::value_t::number_integer:
            writeNumber(value.get<std::int64_t>());
            return;
        case ZEDEJson::value_t::boolean:
            writeBool(value.get<bool>());
            return;
        default:
            // null, unsigned and real numbers: printed as the tree prints them.
            separate();
            text_ += ZEDEJsonText(value);
            return;
    }
}

void ZEDEJsonWriter::writeObject(const ZEDESerializableObject& object) {
    object.writeJson(*this);
}

void ZEDEJsonWriter::putString(const char* name, std::string_view value) {
    key(name);
    writeString(value);
}

void ZEDEJsonWriter::putNumber(const char* name, std::int64_t value) {
    key(name);
    writeNumber(value);
}

void ZEDEJsonWriter::putBool(const char* name, bool value) {
    key(name);
    writeBool(value);
}

void ZEDEJsonWriter::putStrings(const char* name, const std::vector<std::string>& values) {
    key(name);
    beginArray();
    for (const auto& value : values) {
        writeString(value);
    }
    endArray();
}

void ZEDEJsonWriter::putStringDictionary(const char* name, const ZEDEStringDictionary& values) {
    key(name);
    beginObject();
    for (const auto& [member, value] : values) {
        key(member);
        writeString(value);
    }
    endObject();
}

void ZEDEJsonWriter::putJson(const char* name, ZEDEJson value) {
    key(name);
    writeJson(value);
}

void ZEDEJsonWriter::putObject(const char* name, const ZEDESerializableObject& object) {
    key(name);
    if (&object == lastObject_) {
        text_.append(text_, lastObjectStart_, lastObjectLength_);
        return;
    }
    const std::size_t start = text_.size();
    writeObject(object);
    lastObject_ = &object;
    lastObjectStart_ = start;
    lastObjectLength_ = text_.size() - start;
}

}  // namespace zedezedid

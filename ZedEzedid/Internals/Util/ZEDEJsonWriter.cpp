#include "ZedEzedid/Internals/Util/ZEDEJsonWriter.h"

#include <bit>
#include <charconv>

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

// The length of the leading run of bytes that go into JSON text as they are
// and need no UTF-8 check: printable ASCII other than '"' and '\\'.
std::size_t plainAsciiPrefix(std::string_view value) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // As signed bytes, the control characters and every byte from 0x80 up
    // are all less than a space.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; i + 16 <= value.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value.data() + i));
        const __m128i special =
            _mm_or_si128(_mm_cmplt_epi8(bytes, space),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
        if (const int mask = _mm_movemask_epi8(special)) {
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
        }
    }
#endif
    for (; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') {
            break;
        }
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
    const std::size_t first = plainAsciiPrefix(value);
    if (first == value.size()) {
        // The common case: one look at each byte, then one copy.
        text_ += '"';
        text_ += value;
        text_ += '"';
        return;
    }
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

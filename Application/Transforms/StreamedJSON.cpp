#include "Application/Transforms/StreamedJSON.h"

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Platform/Text/UninitializedText.h"
#include "Platform/Text/Utf8.h"

namespace scrivloom {

namespace {

using Json = nlohmann::ordered_json;

// Counts the UTF-16 units of what is written.
class UnitCount {
public:
    void ascii(std::string_view text) { units_ += qsizetype(text.size()); }
    void ascii(char) { ++units_; }
    // Valid UTF-8 (the reader checks every string).
    void utf8(std::string_view text) {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            // A lead byte starts a unit; a four-byte sequence is a pair.
            units_ += ((byte & 0xC0) != 0x80) + (byte >= 0xF0);
        }
    }
    qsizetype units() const { return units_; }

private:
    qsizetype units_ = 0;
};

// Writes what is written as UTF-16 into room sized by a UnitCount.
class UnitWriter {
public:
    explicit UnitWriter(char16_t* out) : out_(out) {}
    void ascii(std::string_view text) {
        for (const char c : text) {
            *out_++ = char16_t(c);
        }
    }
    void ascii(char c) { *out_++ = char16_t(c); }
    void utf8(std::string_view text) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const auto* const end = bytes + text.size();
        while (bytes < end) {
            const unsigned char lead = *bytes;
            if (lead < 0x80) {
                *out_++ = lead;
                ++bytes;
                continue;
            }
            const int length = lead >= 0xF0 ? 4 : (lead >= 0xE0 ? 3 : 2);
            char32_t scalar = lead & (0x7F >> length);
            for (int i = 1; i < length; ++i) {
                scalar = (scalar << 6) | (bytes[i] & 0x3F);
            }
            bytes += length;
            if (scalar >= 0x10000) {
                *out_++ = char16_t(0xD800 + ((scalar - 0x10000) >> 10));
                *out_++ = char16_t(0xDC00 + ((scalar - 0x10000) & 0x3FF));
            } else {
                *out_++ = char16_t(scalar);
            }
        }
    }

private:
    char16_t* out_;
};

// The reader's events written as the value's own writer writes them.
template <typename Sink>
class EventWriter {
public:
    EventWriter(Sink& sink, bool pretty) : sink_(sink), pretty_(pretty) {}

    bool duplicateKey() const { return duplicateKey_; }

    bool null() { return scalar("null"); }
    bool boolean(bool value) { return scalar(value ? "true" : "false"); }
    bool number_integer(Json::number_integer_t value) { return scalar(Json(value).dump()); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value).dump()); }
    bool number_float(Json::number_float_t value, const std::string& written) {
        // A whole number read as a double is one beyond 64 bits: written back,
        // it would be rounded without a word.
        if (written.find_first_of(".eE") == std::string::npos) {
            return false;
        }
        return scalar(Json(value).dump());
    }
    bool string(std::string& value) {
        if (!beforeValue()) {
            return false;
        }
        quoted(value);
        return true;
    }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open('{', true); }
    bool key(std::string& key) {
        Level& level = levels_.back();
        if (!level.keys.insert(key).second) {
            duplicateKey_ = true;
            return false;
        }
        nextMember(level);
        quoted(key);
        sink_.ascii(pretty_ ? ": " : ":");
        return true;
    }
    bool end_object() { return close('}'); }
    bool start_array(std::size_t) { return open('[', false); }
    bool end_array() { return close(']'); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Level {
        bool isObject = false;
        bool empty = true;
        std::unordered_set<std::string> keys;
    };

    // The separator and line break before a member or element.
    void nextMember(Level& level) {
        if (!level.empty) {
            sink_.ascii(',');
        }
        level.empty = false;
        if (pretty_) {
            sink_.ascii('\n');
            indent();
        }
    }

    void indent() {
        for (std::size_t i = 0; i < levels_.size(); ++i) {
            sink_.ascii("  ");
        }
    }

    // Only an object or an array stands at the top.
    bool beforeValue() {
        if (levels_.empty()) {
            return false;
        }
        if (!levels_.back().isObject) {
            nextMember(levels_.back());
        }
        return true;
    }

    bool scalar(std::string_view written) {
        if (!beforeValue()) {
            return false;
        }
        sink_.ascii(written);
        return true;
    }

    bool open(char bracket, bool isObject) {
        if (!levels_.empty() && !beforeValue()) {
            return false;
        }
        sink_.ascii(bracket);
        levels_.push_back({isObject, true, {}});
        return true;
    }

    bool close(char bracket) {
        const bool empty = levels_.back().empty;
        levels_.pop_back();
        if (!empty && pretty_) {
            sink_.ascii('\n');
            indent();
        }
        sink_.ascii(bracket);
        return true;
    }

    // A string in quotes, escaped as the value's writer escapes it for UTF-8
    // output: the quote, the backslash and the control characters only.
    void quoted(std::string_view value) {
        sink_.ascii('"');
        std::size_t plain = 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const auto byte = static_cast<unsigned char>(value[i]);
            if (byte >= 0x20 && byte != '"' && byte != '\\') {
                continue;
            }
            sink_.utf8(value.substr(plain, i - plain));
            plain = i + 1;
            switch (byte) {
                case '"':
                    sink_.ascii("\\\"");
                    break;
                case '\\':
                    sink_.ascii("\\\\");
                    break;
                case '\b':
                    sink_.ascii("\\b");
                    break;
                case '\t':
                    sink_.ascii("\\t");
                    break;
                case '\n':
                    sink_.ascii("\\n");
                    break;
                case '\f':
                    sink_.ascii("\\f");
                    break;
                case '\r':
                    sink_.ascii("\\r");
                    break;
                default: {
                    static constexpr char kHex[] = "0123456789abcdef";
                    const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
                    sink_.ascii(std::string_view(escape, sizeof escape));
                }
            }
        }
        sink_.utf8(value.substr(plain));
        sink_.ascii('"');
    }

    Sink& sink_;
    const bool pretty_;
    std::vector<Level> levels_;
    bool duplicateKey_ = false;
};

// The text as the parser reads it. The parser reads UTF-16 through the
// standard character traits, which take the unit U+FFFF for their end-of-file
// mark and hand on U+FFFD in its place, so a text holding that unit is read
// from its UTF-8 instead.
class ParserInput {
public:
    explicit ParserInput(QStringView text)
        : text_(text), utf8_(text.contains(QChar(0xFFFF)) ? platform::encodedUtf8(text) : std::nullopt) {}

    template <typename Sink>
    bool readInto(EventWriter<Sink>& writer) const {
        if (utf8_) {
            return Json::sax_parse(utf8_->cbegin(), utf8_->cend(), &writer);
        }
        const char16_t* const begin = text_.utf16();
        return Json::sax_parse(begin, begin + text_.size(), &writer);
    }

private:
    QStringView text_;
    std::optional<QByteArray> utf8_;
};

}  // namespace

StreamedJSON streamedJSON(QStringView text, bool pretty) {
    const ParserInput input(text);
    UnitCount count;
    EventWriter<UnitCount> counter(count, pretty);
    if (!input.readInto(counter)) {
        return {counter.duplicateKey() ? StreamedJSONEnd::DuplicateKey : StreamedJSONEnd::NotJSON, {}};
    }
    QString written = platform::uninitializedText(count.units());
    UnitWriter out(reinterpret_cast<char16_t*>(written.data()));
    EventWriter<UnitWriter> writer(out, pretty);
    input.readInto(writer);
    return {StreamedJSONEnd::Written, std::move(written)};
}

}  // namespace scrivloom

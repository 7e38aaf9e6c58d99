#include "Application/Transforms/JSONFormatting.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "Application/Transforms/StreamedJSON.h"
#include "Platform/Text/Utf8.h"

namespace scrivloom {

namespace {

// How deeply arrays and objects nest, strings skipped. Parsing is iterative
// but writing and copying a value recurse, so depth is checked first.
int nestingDepth(QStringView text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Builds the value as the standard reader does, but stops at a whole number
// that 64 bits cannot hold: the reader would keep only a nearby double of it,
// and writing that back would change the number without a word.
template <typename Json>
class ExactNumbersReader : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    using nlohmann::detail::json_sax_dom_parser<Json>::json_sax_dom_parser;

    bool number_float(typename Json::number_float_t value, const typename Json::string_t& written) {
        if (written.find_first_of(".eE") == std::string::npos) {
            return false;
        }
        return nlohmann::detail::json_sax_dom_parser<Json>::number_float(value, written);
    }
};

// The bytes, the parsed value and the written text are each about as large
// as the note (the value several times larger), so each is given back as
// soon as the next one is made.
template <typename Json>
std::optional<QString> reserialised(QByteArray bytes, unsigned options) {
    std::string written;
    {
        Json value;
        ExactNumbersReader<Json> reader(value, false);
        if (!Json::sax_parse(bytes.cbegin(), bytes.cend(), &reader) || reader.is_errored() ||
            !(value.is_object() || value.is_array())) {
            return std::nullopt;
        }
        bytes = QByteArray();
        const int indent = (options & JSONWritingPrettyPrinted) ? 2 : -1;
        written = value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return platform::decodedUtf8(QByteArrayView(written.data(), static_cast<qsizetype>(written.size())));
}

}  // namespace

std::optional<QString> reformatJSON(const QString& text, unsigned options) {
    if (!platform::isWellFormedUtf16(text) || nestingDepth(text) > kMaximumJSONDepth) {
        return std::nullopt;
    }
    if (!(options & JSONWritingSortedKeys)) {
        StreamedJSON streamed = streamedJSON(text, options & JSONWritingPrettyPrinted);
        if (streamed.end == StreamedJSONEnd::Written) {
            return std::move(streamed.text);
        }
        if (streamed.end == StreamedJSONEnd::NotJSON) {
            return std::nullopt;
        }
    }
    std::optional<QByteArray> bytes = platform::encodedUtf8(text);
    if (!bytes) {
        return std::nullopt;
    }
    // nlohmann::json keeps object members in a sorted map at every level;
    // ordered_json keeps them as they came.
    if (options & JSONWritingSortedKeys) {
        return reserialised<nlohmann::json>(std::move(*bytes), options);
    }
    return reserialised<nlohmann::ordered_json>(std::move(*bytes), options);
}

}  // namespace scrivloom

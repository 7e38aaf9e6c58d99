/*
 * Serializes form entries into a multipart/form-data body. Callers build entries with file() or
 * string() and give them, with a boundary, to MultipartFormDataBodyBuilder. makeBody() joins the
 * parts from encodeEntry in entry order and closes the body with the final boundary line. Header
 * text passes through headerSafe, and plain values pass through formValueText.
 */
#include "Parley/MultipartFormData.h"

#include <charconv>
#include <cmath>

namespace parley {
namespace {

// Every header line, blank separator line and part ends with CRLF.
constexpr std::string_view kLineEnd = "\r\n";

// Appends the characters as raw bytes, with no terminator.
void append(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Keeps a caller's text inside the header line and the quotes it is written in.
std::string headerSafe(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    // For example, a name `a"b` becomes `a%22b`; every other byte, non-ASCII included, is copied
    // unchanged.
    for (const char c : text) {
        switch (c) {
            case '"':
                safe += "%22";
                break;
            case '\r':
                safe += "%0D";
                break;
            case '\n':
                safe += "%0A";
                break;
            default:
                safe += c;
        }
    }
    return safe;
}

std::string doubleText(double value) {
    // NaN and infinities return early: "nan" and "inf" hold neither "." nor "e", so the rule below
    // would turn them into "nan.0" and "inf.0".
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    char buffer[64];
    // to_chars without a precision gives the shortest text that reads back to the same double, far
    // shorter than the 64-byte buffer.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, end);
    // For example, 3.0 comes out as "3" and becomes "3.0"; "0.5" and "1e+20" are kept as they are.
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// Visitor with one overload per FormValue alternative; an integer -42 becomes "-42".
struct ValueText {
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(std::int64_t number) const { return std::to_string(number); }
    std::string operator()(double number) const { return doubleText(number); }
};

}  // namespace

std::string formValueText(const FormValue& value) {
    return std::visit(ValueText{}, value);
}

MultipartFormDataEntry MultipartFormDataEntry::file(std::string paramName, std::string fileName,
                                                    Bytes fileData, std::string contentType) {
    return {File{std::move(paramName), std::move(fileName), std::move(fileData), std::move(contentType)}};
}

MultipartFormDataEntry MultipartFormDataEntry::string(std::string paramName, std::optional<FormValue> value) {
    return {String{std::move(paramName), std::move(value)}};
}

MultipartFormDataBodyBuilder::MultipartFormDataBodyBuilder(std::string boundary,
                                                           std::vector<MultipartFormDataEntry> entries)
    : boundary_(std::move(boundary)), entries_(std::move(entries)) {}

// A value-less field adds no bytes, so with no entries (or only empty fields) the body is just
// "--" B "--" CRLF.
Bytes MultipartFormDataBodyBuilder::makeBody() const {
    Bytes body;
    for (const auto& entry : entries_) {
        const Bytes part = encodeEntry(entry, boundary_);
        body.insert(body.end(), part.begin(), part.end());
    }
    append(body, "--" + boundary_ + "--");
    append(body, kLineEnd);
    return body;
}

Bytes MultipartFormDataBodyBuilder::encodeEntry(const MultipartFormDataEntry& entry,
                                                const std::string& boundary) {
    Bytes part;
    // The file bytes follow the blank line unchanged, and the CRLF after them separates them from
    // the next boundary line.
    if (const auto* file = std::get_if<MultipartFormDataEntry::File>(&entry.kind)) {
        append(part, "--" + boundary);
        append(part, kLineEnd);
        append(part, "Content-Disposition: form-data; name=\"" + headerSafe(file->paramName) +
                         "\"; filename=\"" + headerSafe(file->fileName) + "\"");
        append(part, kLineEnd);
        append(part, "Content-Type: " + headerSafe(file->contentType));
        append(part, kLineEnd);
        append(part, kLineEnd);
        part.insert(part.end(), file->fileData.begin(), file->fileData.end());
        append(part, kLineEnd);
        return part;
    }
    // Cannot throw: the variant holds File or String, and File has returned above.
    const auto& field = std::get<MultipartFormDataEntry::String>(entry.kind);
    if (!field.value) {
        return part;
    }
    append(part, "--" + boundary);
    append(part, kLineEnd);
    append(part, "Content-Disposition: form-data; name=\"" + headerSafe(field.paramName) + "\"");
    append(part, kLineEnd);
    append(part, kLineEnd);
    append(part, formValueText(*field.value));
    append(part, kLineEnd);
    return part;
}

}  // namespace parley

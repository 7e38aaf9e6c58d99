#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace parley {

using Bytes = std::vector<std::uint8_t>;

// A plain form field's value, written in its default text form: a text as it is,
// an integer in decimal, a floating-point number in the shortest form that reads
// back to the same value, always with a decimal point or an exponent ("1.0").
using FormValue = std::variant<std::string, std::int64_t, double>;
std::string formValueText(const FormValue& value);

// One part of a multipart form body.
struct MultipartFormDataEntry {
    struct File {
        std::string paramName;
        std::string fileName;
        Bytes fileData;
        std::string contentType;
    };
    struct String {
        std::string paramName;
        // An absent value leaves the field out of the body altogether.
        std::optional<FormValue> value;
    };

    std::variant<File, String> kind;

    static MultipartFormDataEntry file(std::string paramName, std::string fileName, Bytes fileData,
                                       std::string contentType);
    static MultipartFormDataEntry string(std::string paramName, std::optional<FormValue> value);
};

// Writes a multipart form body, byte for byte:
//   per file:  "--" B CRLF, Content-Disposition: form-data; name="N"; filename="F" CRLF,
//              "Content-Type: " T CRLF CRLF, the bytes, CRLF
//   per value: "--" B CRLF, Content-Disposition: form-data; name="N" CRLF CRLF, the text, CRLF
//   at last:   "--" B "--" CRLF
// Names, file names and content types cannot break out of their header line: a
// double quote, CR and LF in them are written as %22, %0D and %0A.
class MultipartFormDataBodyBuilder {
public:
    MultipartFormDataBodyBuilder(std::string boundary, std::vector<MultipartFormDataEntry> entries);

    Bytes makeBody() const;
    // The bytes of one part; none for a value-less field.
    static Bytes encodeEntry(const MultipartFormDataEntry& entry, const std::string& boundary);

    const std::string& boundary() const { return boundary_; }
    const std::vector<MultipartFormDataEntry>& entries() const { return entries_; }

private:
    std::string boundary_;
    std::vector<MultipartFormDataEntry> entries_;
};

// A query that writes itself as a multipart form body for a given boundary.
template <class Body>
concept MultipartFormDataBodyEncodable = requires(const Body& body, const std::string& boundary) {
    { body.encodeFormData(boundary) } -> std::same_as<Bytes>;
};

}  // namespace parley

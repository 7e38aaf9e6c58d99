#include <algorithm>
#include <type_traits>
#include <vector>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/PlistScalarText.h"
#include "Platform/Foundation/PropertyList.h"

namespace platform::PropertyList {
namespace {

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
constexpr std::string_view kFooter = "</plist>\n";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at the start of `text` and the code
// point it encodes, or 0 when the bytes there are not UTF-8.
std::size_t decodeUtf8(std::string_view text, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < minimum || codePoint > 0x10FFFF || surrogate ? 0 : length;
}

bool allowedInXml(char32_t c) {
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

// Escapes the three characters that would end or start markup. A carriage
// return becomes a character reference because XML readers turn a literal one
// into a line feed. Characters that XML cannot carry at all (most control
// characters, bytes that are not UTF-8) become U+FFFD, so that a single odd
// value never makes the whole document unreadable.
void appendEscaped(std::string& out, std::string_view text) {
    while (!text.empty()) {
        char32_t c = 0;
        const std::size_t length = decodeUtf8(text, c);
        if (length == 0 || !allowedInXml(c)) {
            out += kReplacement;
            text.remove_prefix(std::max<std::size_t>(length, 1));
            continue;
        }
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
}

// Base64 lines of streamed data encoded at a time.
constexpr std::size_t kLinesPerSlice = 1024;

class Writer {
public:
    Writer() = default;
    // A writer that hands its text to `fd` as it grows, and writes the values
    // of `streamed` from their slices.
    Writer(int fd, const StreamedData& streamed) : fd_(fd), streamed_(&streamed) {}

    std::string out;

    // False once a write or a slice failed; nothing more is written then.
    bool write(const PlistValue& value, int level) {
        if (streamed_ != nullptr) {
            if (const auto found = streamed_->find(&value); found != streamed_->end()) {
                writeStreamed(found->second, level);
                return !failed_;
            }
        }
        std::visit([&](const auto& v) { writeOne(v, level); }, value.storage());
        return !failed_;
    }

    // Hands the waiting text to the file, if there is one.
    bool drain() {
        if (fd_ >= 0 && !failed_ && !out.empty()) {
            failed_ = !writeAll(fd_, out);
            out.clear();
        }
        return !failed_;
    }

private:
    int fd_ = -1;
    const StreamedData* streamed_ = nullptr;
    bool failed_ = false;

    static std::size_t bytesPerLine(int level) {
        const std::size_t lineLength = std::max(16, 76 - 8 * level);
        return lineLength / 4 * 3;
    }

    // Base64 lines at the element's own indentation, each at most 76 columns
    // counting a tab as 8 (but never fewer than 16 characters), cut at whole
    // groups of four characters. `bytes` starts a line.
    void writeLines(std::span<const std::uint8_t> bytes, int level) {
        const std::size_t perLine = bytesPerLine(level);
        for (std::size_t start = 0; start < bytes.size(); start += perLine) {
            const std::size_t count = std::min(perLine, bytes.size() - start);
            indent(level);
            const std::size_t end = out.size();
            out.resize(end + Base64::encodedSize(count));
            Base64::encodeInto(bytes.subspan(start, count), out.data() + end);
            out += '\n';
        }
    }

    // The same lines as for data held whole, from slices of whole lines.
    void writeStreamed(const DataSlices& slices, int level) {
        indent(level);
        out += "<data>\n";
        std::vector<std::uint8_t> buffer(bytesPerLine(level) * kLinesPerSlice);
        bool more = true;
        while (more && !failed_) {
            std::size_t filled = 0;
            while (filled < buffer.size()) {
                const auto got = slices(std::span(buffer).subspan(filled));
                if (!got) {
                    failed_ = true;
                    return;
                }
                if (*got == 0) {
                    more = false;
                    break;
                }
                filled += *got;
            }
            writeLines(std::span(buffer).first(filled), level);
            drain();
        }
        indent(level);
        out += "</data>\n";
    }

    void indent(int level) { out.append(static_cast<std::size_t>(level), '\t'); }

    void element(std::string_view name, std::string_view escapedText, int level) {
        indent(level);
        out += '<';
        out += name;
        out += '>';
        out += escapedText;
        out += "</";
        out += name;
        out += ">\n";
    }

    void emptyElement(std::string_view name, int level) {
        indent(level);
        out += '<';
        out += name;
        out += "/>\n";
    }

    void writeOne(const std::monostate&, int) {}

    void writeOne(const std::string& v, int level) {
        std::string escaped;
        appendEscaped(escaped, v);
        element("string", escaped, level);
    }

    void writeOne(std::int64_t v, int level) { element("integer", std::to_string(v), level); }
    void writeOne(double v, int level) { element("real", PlistScalarText::formatReal(v), level); }
    void writeOne(bool v, int level) { emptyElement(v ? "true" : "false", level); }
    void writeOne(const PlistDate& v, int level) { element("date", PlistScalarText::formatDate(v), level); }

    void writeOne(const PlistData& v, int level) {
        indent(level);
        out += "<data>\n";
        writeLines(v, level);
        indent(level);
        out += "</data>\n";
    }

    void writeOne(const PlistArray& v, int level) {
        if (v.empty()) {
            emptyElement("array", level);
            return;
        }
        indent(level);
        out += "<array>\n";
        for (const PlistValue& item : v) {
            write(item, level + 1);
        }
        indent(level);
        out += "</array>\n";
    }

    // std::map keeps keys in byte order, which for UTF-8 is code-point order:
    // the sorted order other writers use.
    void writeOne(const PlistDict& v, int level) {
        if (v.empty()) {
            emptyElement("dict", level);
            return;
        }
        indent(level);
        out += "<dict>\n";
        for (const auto& [key, item] : v) {
            if (item.isNothing()) {
                continue;
            }
            std::string escaped;
            appendEscaped(escaped, key);
            element("key", escaped, level + 1);
            write(item, level + 1);
        }
        indent(level);
        out += "</dict>\n";
    }
};

}  // namespace

std::string toXml(const PlistValue& value) {
    Writer writer;
    writer.out = kHeader;
    writer.write(value, 0);
    writer.out += kFooter;
    return writer.out;
}

bool writeXml(int fd, const PlistValue& value, const StreamedData& streamed) {
    Writer writer(fd, streamed);
    writer.out = kHeader;
    if (!writer.write(value, 0)) {
        return false;
    }
    writer.out += kFooter;
    return writer.drain();
}

bool writeFileAtomically(const std::filesystem::path& path, const PlistValue& value,
                         std::filesystem::perms permissions) {
    return writeFileAtomically(path, value, permissions, nullptr);
}

bool writeFileAtomically(const std::filesystem::path& path, const PlistValue& value,
                         std::filesystem::perms permissions, std::string* error) {
    return platform::writeFileAtomically(path, toXml(value), permissions, error);
}

}  // namespace platform::PropertyList

#include "Application/Editor/TextFile.h"

#include <QStringDecoder>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Text/Utf8.h"

namespace scrivloom {
namespace {

std::optional<QString> decodedUtf16(QByteArrayView bytes, QStringDecoder::Encoding encoding) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes.sliced(2));
    if (decoder.hasError() || bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

std::optional<QString> decodedText(QByteArrayView bytes) {
    if (bytes.size() >= 2) {
        const auto first = static_cast<unsigned char>(bytes[0]);
        const auto second = static_cast<unsigned char>(bytes[1]);
        if (first == 0xFF && second == 0xFE) {
            return decodedUtf16(bytes, QStringDecoder::Utf16LE);
        }
        if (first == 0xFE && second == 0xFF) {
            return decodedUtf16(bytes, QStringDecoder::Utf16BE);
        }
    }
    return platform::decodedUtf8(bytes);
}

TextFileRead readTextFile(const std::filesystem::path& path) {
    TextFileRead read;
    std::error_code status;
    const auto kind = std::filesystem::status(path, status).type();
    if (kind == std::filesystem::file_type::not_found) {
        read.failure = "no such file";
        return read;
    }
    if (kind != std::filesystem::file_type::regular) {
        read.failure = status ? status.message() : "not a regular file";
        return read;
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        read.failure = std::error_code(errno, std::generic_category()).message();
        return read;
    }
    // Read straight into a buffer of the file's size: a note of many
    // megabytes is then copied once, not grown byte by byte and copied again.
    const std::streamoff expected = std::max<std::streamoff>(in.tellg(), 0);
    in.seekg(0);
    QByteArray bytes(static_cast<qsizetype>(expected), Qt::Uninitialized);
    in.read(bytes.data(), expected);
    bytes.truncate(static_cast<qsizetype>(in.gcount()));
    // A file that grew since its size was taken is read to its end.
    in.clear(in.rdstate() & std::ios::badbit);
    const std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        read.failure = "read error";
        return read;
    }
    bytes.append(rest.data(), static_cast<qsizetype>(rest.size()));
    read.bytes = std::move(bytes);
    read.text = decodedText(*read.bytes);
    if (!read.text) {
        read.failure = "neither UTF-8 nor UTF-16 text";
    }
    return read;
}

std::optional<std::string> writeTextFileAtomically(const std::filesystem::path& path, const QString& text) {
    // Unpaired surrogates (possible in pasted text) become U+FFFD rather than
    // failing the whole save.
    const QByteArray bytes = text.toUtf8();
    std::string failure;
    if (!platform::replaceFileAtomically(
            path, std::string_view(bytes.constData(), bytes.size()),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, &failure)) {
        return failure;
    }
    return std::nullopt;
}

}  // namespace scrivloom

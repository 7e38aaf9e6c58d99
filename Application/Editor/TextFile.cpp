#include "Application/Editor/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Foundation/HugePages.h"
#include "Platform/Text/DecodedParts.h"
#include "Platform/Text/UninitializedText.h"
#include "Platform/Text/Utf8.h"
#include "Platform/Text/Utf8Slices.h"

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

// Why the file at `path` is not read at all (missing, a folder, a pipe that
// could block for ever, a device), or nothing when it is a regular file.
std::optional<std::string> unreadableKind(const std::filesystem::path& path) {
    std::error_code status;
    const auto kind = std::filesystem::status(path, status).type();
    if (kind == std::filesystem::file_type::not_found) {
        return "no such file";
    }
    if (kind != std::filesystem::file_type::regular) {
        return status ? status.message() : "not a regular file";
    }
    return std::nullopt;
}

// Whether the bytes start with UTF-32's byte-order mark, in either order:
// text this program does not read, whose mark, little end first, begins as
// UTF-16's does.
bool startsWithUtf32Mark(const char* bytes, qsizetype size) {
    return size >= 4 &&
           (std::memcmp(bytes, "\xFF\xFE\0\0", 4) == 0 || std::memcmp(bytes, "\0\0\xFE\xFF", 4) == 0);
}

bool startsWithUtf16Mark(const char* bytes, qsizetype size) {
    if (size < 2 || startsWithUtf32Mark(bytes, size)) {
        return false;
    }
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    return (first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF);
}

// Each reading thread reads through a slice of this many bytes: a small one
// is fresh memory of few pages, and its copy stays in the processor's cache.
constexpr qsizetype kSlice = qsizetype(1) << 16;
constexpr qsizetype kLongestSequence = 4;
// A long text is decoded in parts of about this many bytes, one per thread.
constexpr qsizetype kPartBytes = qsizetype(2) << 20;

// The first offset from `at` on where a sequence may begin (a byte that does
// not continue one) among the three bytes there; past them when all three
// continue a sequence, which only a damaged text does.
qsizetype sequenceStart(int fd, qsizetype at) {
    unsigned char bytes[3];
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, at);
    for (ssize_t k = 0; k < got; ++k) {
        if ((bytes[k] & 0xC0) != 0x80) {
            return at + k;
        }
    }
    return at + std::max<ssize_t>(got, 0);
}

// Each part reads through its own slice of one shared buffer.
constexpr qsizetype kPartSlice = kSlice + kLongestSequence;

// Decodes the bytes [from, to) of `fd`, which begin and end between
// sequences, into `out`, reading them through `slice` (kPartSlice bytes);
// answers the units written, or nothing when those bytes are not UTF-8 or not
// all there.
std::optional<qsizetype> decodePart(int fd, qsizetype from, qsizetype to, char* slice, QChar* out) {
    char16_t* end = reinterpret_cast<char16_t*>(out);
    qsizetype carried = 0;
    for (qsizetype at = from; at < to;) {
        const ssize_t got = ::pread(fd, slice + carried, std::size_t(std::min(kSlice, to - at)), at);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        at += got;
        const qsizetype filled = carried + got;
        const qsizetype complete =
            at == to ? filled : filled - platform::unfinishedUtf8Sequence(slice, filled);
        const std::optional<qsizetype> units =
            platform::utf8DecodedInto(QByteArrayView(slice, complete), end);
        if (!units) {
            return std::nullopt;
        }
        end += *units;
        carried = filled - complete;
        std::memmove(slice, slice + complete, std::size_t(carried));
    }
    return end - reinterpret_cast<char16_t*>(out);
}

// Decodes the first `size` bytes of the UTF-8 file `fd` in parts on several
// threads when it is long: most of the cost of reading a long note is the
// first writing of its text's fresh memory, which several processors then
// share (see DecodedParts for where each part goes). Answers how many bytes are
// decoded into text[0, used): none for a short text, a UTF-16 one or one that
// a part could not decode, which is then read in order from its start (and
// so fails as it always did).
qsizetype decodeInParts(int fd, qsizetype size, QString& text, qsizetype& used) {
    const std::size_t parts = platform::Dispatch::concurrentParts(std::size_t(size), std::size_t(kPartBytes));
    char mark[2];
    if (parts < 2 || ::pread(fd, mark, sizeof mark, 0) != qsizetype(sizeof mark) ||
        startsWithUtf16Mark(mark, sizeof mark)) {
        return 0;
    }
    std::vector<qsizetype> bounds(parts + 1, size);
    bounds[0] = 0;
    for (std::size_t i = 1; i < parts; ++i) {
        bounds[i] = sequenceStart(fd, size / qsizetype(parts) * qsizetype(i));
    }
    platform::DecodedParts places(text.data(), bounds);
    const platform::ScratchBuffer slices(parts * std::size_t(kPartSlice));
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t i) {
        char* const slice = slices.data() + i * std::size_t(kPartSlice);
        places.finish(i, decodePart(fd, bounds[i], bounds[i + 1], slice, places.start(i)));
    });
    const std::optional<qsizetype> joined = places.join();
    if (!joined) {
        return 0;
    }
    used = *joined;
    return size;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Why a file of `fileBytes` bytes cannot be a note of at most `largest`
// bytes; `textBytes` is what its UTF-16 text takes as UTF-8, when that is
// what is too large.
std::string oversizeMessage(const std::filesystem::path& path, std::uint64_t fileBytes,
                            std::optional<std::uint64_t> textBytes, std::uint64_t largest) {
    std::string message = path.string() + " is " + sizeForPerson(fileBytes);
    if (textBytes) {
        message += " of UTF-16, " + sizeForPerson(*textBytes) + " as UTF-8";
    }
    return message + ", more than the " + sizeForPerson(largest) + " a note may hold";
}

// What the text of the UTF-16 file at `path` takes as a note, decoded a slice
// at a time; nothing when it is not UTF-16 text (the readers then find it
// unreadable, not too large).
std::optional<std::uint64_t> utf16NoteBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char mark[2];
    if (!in.read(mark, sizeof mark) || !startsWithUtf16Mark(mark, sizeof mark)) {
        return std::nullopt;
    }
    QStringDecoder decoder(static_cast<unsigned char>(mark[0]) == 0xFF ? QStringDecoder::Utf16LE
                                                                       : QStringDecoder::Utf16BE);
    std::uint64_t bytes = 0;
    std::uint64_t read = 0;
    // The decoder hands out the first half of a pair that a slice cuts as it
    // is: it waits for its second half here, or alone it would count as "?".
    QString cut;
    const auto slice = std::make_unique_for_overwrite<char[]>(std::size_t(kSlice));
    while (in.read(slice.get(), kSlice), in.gcount() > 0) {
        read += std::uint64_t(in.gcount());
        QString decoded = cut + decoder.decode(QByteArrayView(slice.get(), in.gcount()));
        cut.clear();
        if (!decoded.isEmpty() && decoded.back().isHighSurrogate()) {
            cut = decoded.back();
            decoded.chop(1);
        }
        bytes += noteBytes(decoded);
    }
    if (in.bad() || decoder.hasError() || read % 2 != 0) {
        return std::nullopt;
    }
    return bytes + noteBytes(cut);
}

}  // namespace

std::optional<std::string> oversizeNote(const std::filesystem::path& path, std::uint64_t largest) {
    std::error_code status;
    if (!std::filesystem::is_regular_file(path, status)) {
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, status);
    if (status) {
        return std::nullopt;
    }
    if (size > largest) {
        return oversizeMessage(path, size, std::nullopt, largest);
    }
    // A UTF-16 unit of two bytes takes at most three as UTF-8: a file of two
    // thirds of the limit or less fits whatever it holds.
    if (!mayExceed(qsizetype(size / 2), largest)) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> bytes = utf16NoteBytes(path);
    if (!bytes || *bytes <= largest) {
        return std::nullopt;
    }
    return oversizeMessage(path, size, bytes, largest);
}

std::optional<QString> decodedText(QByteArrayView bytes) {
    if (startsWithUtf32Mark(bytes.data(), bytes.size())) {
        return std::nullopt;
    }
    if (startsWithUtf16Mark(bytes.data(), bytes.size())) {
        return decodedUtf16(bytes, static_cast<unsigned char>(bytes[0]) == 0xFF ? QStringDecoder::Utf16LE
                                                                                : QStringDecoder::Utf16BE);
    }
    return platform::decodedUtf8(bytes);
}

namespace {

// Reads the whole regular file at `path` when it has at most `largest` bytes
// and its text takes no more as a note.
TextFileRead readTextFileUpTo(const std::filesystem::path& path, std::uint64_t largest) {
    TextFileRead read;
    if (auto failure = unreadableKind(path)) {
        read.failure = std::move(*failure);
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
    const auto refuse = [&read, &path, largest](std::uint64_t fileBytes,
                                                std::optional<std::uint64_t> textBytes = std::nullopt) {
        read.tooLarge = true;
        read.failure = oversizeMessage(path, fileBytes, textBytes, largest);
        return read;
    };
    if (static_cast<std::uint64_t>(expected) > largest) {
        return refuse(std::uint64_t(expected));
    }
    in.seekg(0);
    QByteArray bytes(static_cast<qsizetype>(expected), Qt::Uninitialized);
    in.read(bytes.data(), expected);
    bytes.truncate(static_cast<qsizetype>(in.gcount()));
    // A file that grew since its size was taken is read to its end, as long
    // as it stays within the limit.
    in.clear(in.rdstate() & std::ios::badbit);
    char slice[64 * 1024];
    while (in.read(slice, sizeof slice), in.gcount() > 0) {
        if (static_cast<std::uint64_t>(bytes.size() + in.gcount()) > largest) {
            return refuse(std::uint64_t(bytes.size() + in.gcount()));
        }
        bytes.append(slice, static_cast<qsizetype>(in.gcount()));
    }
    if (in.bad()) {
        read.failure = "read error";
        return read;
    }
    read.text = decodedText(bytes);
    if (!read.text) {
        read.failure = "neither UTF-8 nor UTF-16 text";
    } else if (startsWithUtf16Mark(bytes.constData(), bytes.size()) &&
               mayExceed(read.text->size(), largest)) {
        // UTF-8 text takes as many bytes in a note as in its file; UTF-16
        // text may take half as much again.
        if (const std::uint64_t textBytes = noteBytes(*read.text); textBytes > largest) {
            read.text.reset();
            return refuse(std::uint64_t(bytes.size()), textBytes);
        }
    }
    read.bytes = std::move(bytes);
    return read;
}

}  // namespace

TextFileRead readTextFile(const std::filesystem::path& path) {
    return readTextFileUpTo(path, std::numeric_limits<std::uint64_t>::max());
}

TextFileRead readOutsideTextFile(const std::filesystem::path& path, std::uint64_t largest) {
    return readTextFileUpTo(path, largest);
}

TextFileRead readTextOnly(const std::filesystem::path& path, std::uint64_t largest) {
    TextFileRead read;
    if (auto failure = unreadableKind(path)) {
        read.failure = std::move(*failure);
        return read;
    }
    // Non-blocking, in case a pipe took the file's place since its kind was seen.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
        read.failure = std::error_code(errno, std::generic_category()).message();
        return read;
    }
    if (!S_ISREG(info.st_mode)) {
        read.failure = "not a regular file";
        return read;
    }
    if (static_cast<std::uint64_t>(info.st_size) > largest) {
        read.tooLarge = true;
        read.failure = oversizeMessage(path, std::uint64_t(info.st_size), std::nullopt, largest);
        return read;
    }
    // A UTF-8 text has at most one UTF-16 unit per byte, so the text is
    // allocated once at the file's size (its pages are only touched as they
    // are written) and cut to what was decoded.
    const auto size = static_cast<qsizetype>(info.st_size);
    QString text = platform::uninitializedText(size);
    qsizetype used = 0;
    // The bytes before this offset are decoded into text[0, used).
    const qsizetype decodedBytes = decodeInParts(file.get(), size, text, used);
    if (::lseek(file.get(), decodedBytes, SEEK_SET) != decodedBytes) {
        read.failure = "read error";
        return read;
    }
    // The rest (all of a short text, or what was added since the size was
    // taken) is decoded a slice at a time in order.
    const auto slice = std::make_unique_for_overwrite<char[]>(kSlice + kLongestSequence);
    qsizetype carried = 0;
    bool first = decodedBytes == 0;
    for (;;) {
        const ssize_t got = ::read(file.get(), slice.get() + carried, kSlice);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            read.failure = "read error";
            return read;
        }
        const qsizetype filled = carried + got;
        if (first && startsWithUtf16Mark(slice.get(), filled)) {
            // Rare enough to be read whole, as readTextFile() reads it.
            read = readTextFileUpTo(path, largest);
            read.bytes.reset();
            return read;
        }
        first = false;
        // At the end the whole rest is decoded, so a cut-off sequence fails.
        const qsizetype complete =
            got == 0 ? filled : filled - platform::unfinishedUtf8Sequence(slice.get(), filled);
        if (used + complete > text.size()) {
            // The file grew since its size was taken; it is read to its end.
            text.resize(std::max(used + complete, 2 * text.size()));
        }
        const std::optional<qsizetype> units = platform::utf8DecodedInto(
            QByteArrayView(slice.get(), complete), reinterpret_cast<char16_t*>(text.data()) + used);
        if (!units) {
            read.failure = "neither UTF-8 nor UTF-16 text";
            return read;
        }
        used += *units;
        if (got == 0) {
            break;
        }
        carried = filled - complete;
        std::memmove(slice.get(), slice.get() + complete, std::size_t(carried));
    }
    platform::cutTo(text, used);
    read.text = std::move(text);
    return read;
}

namespace {

FileStamp stampOf(const struct stat& info) {
    const auto nanoseconds = [](const timespec& time) {
        return std::int64_t(time.tv_sec) * 1000000000 + std::int64_t(time.tv_nsec);
    };
    return {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
            nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

}  // namespace

std::optional<FileStamp> fileStamp(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return stampOf(info);
}

std::optional<std::string> writeTextFileAtomically(const std::filesystem::path& path, const QString& text,
                                                   std::optional<FileStamp>* written) {
    // Unpaired surrogates (possible in pasted text) become "?" rather than
    // failing the whole save. The UTF-8 is written a slice at a time, so a
    // long note's bytes are never whole in memory beside its text.
    std::string failure;
    std::optional<FileStamp> ours;
    if (!platform::replaceFileAtomically(
            path,
            [&text, &ours](int fd) {
                struct stat info {};
                if (!platform::writeUtf8(fd, text)) {
                    return false;
                }
                if (::fstat(fd, &info) == 0) {
                    ours = stampOf(info);
                }
                return true;
            },
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, &failure)) {
        return failure;
    }
    if (written != nullptr) {
        // The renamed file's entry changed with the rename, so its stamp is
        // taken again, and kept only when it is still the file written here.
        std::optional<FileStamp> now = fileStamp(path);
        const bool same = now && ours && now->device == ours->device && now->inode == ours->inode &&
                          now->size == ours->size && now->modifiedNs == ours->modifiedNs;
        *written = same ? now : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace scrivloom

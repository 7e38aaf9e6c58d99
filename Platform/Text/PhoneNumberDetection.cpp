#include <QChar>
#include <cstdio>
#include <string>

#include "Platform/Foundation/LoadableModule.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/DataDetector.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/PhoneNumbers/PhoneNumberMatching.h"

namespace platform {

namespace {

// The matcher module, loaded the first time a text is searched for phone
// numbers and never unloaded: where an installation puts it beside the
// program's libraries, else where the build made it. Nothing when neither
// loads; one line on standard error says so, and no numbers are found.
ScrivloomFindPhoneNumbers loadMatcher() {
    std::string failure;
    void* const find = loadModuleSymbol({SCRIVLOOM_PHONE_NUMBERS_INSTALLED, SCRIVLOOM_PHONE_NUMBERS_BUILT},
                                        kScrivloomFindPhoneNumbersSymbol, failure);
    if (find == nullptr) {
        std::fprintf(stderr, "Phone numbers are not detected: %s\n", failure.c_str());
    }
    return reinterpret_cast<ScrivloomFindPhoneNumbers>(find);
}

ScrivloomFindPhoneNumbers matcher() {
    static const ScrivloomFindPhoneNumbers find = loadMatcher();
    return find;
}

// UTF-8 of `text` with every unpaired surrogate written as U+FFFD, so the
// matcher always gets valid input and offsets can be mapped back exactly.
std::string utf8Of(QStringView text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()) + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xF0 | (c >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return bytes;
}

// Walks forward through UTF-8 bytes and the UTF-16 units they came from. The
// matcher reports byte offsets in increasing order, so one pass maps them all.
class OffsetMap {
public:
    explicit OffsetMap(const std::string& bytes) : bytes_(bytes) {}

    qsizetype utf16Offset(std::size_t byteOffset) {
        while (byte_ < byteOffset && byte_ < bytes_.size()) {
            const auto lead = static_cast<unsigned char>(bytes_[byte_]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            byte_ += length;
            unit_ += length == 4 ? 2 : 1;
        }
        return unit_;
    }

private:
    const std::string& bytes_;
    std::size_t byte_ = 0;
    qsizetype unit_ = 0;
};

// The end of the piece of `text` from `start` that the matcher gets at once.
// The matcher re-reads the rest of its input for every candidate it tries, so
// a long text is given to it in pieces of about a thousand units, cut after a
// line break or else after the space that follows a word of four letters or
// more, where no phone number can continue ("ext" and "x" introduce
// extensions, so short words are not cut after).
qsizetype pieceEnd(QStringView text, qsizetype start) {
    constexpr qsizetype kPieceLength = 1024;
    if (text.size() - start <= kPieceLength) {
        return text.size();
    }
    int letters = 0;
    for (qsizetype i = start + kPieceLength; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (isNewlineScalar(unit)) {
            return i + 1;
        }
        if (CharacterSet::whitespaces().contains(unit) && letters >= 4) {
            return i + 1;
        }
        letters = CharacterSet::letters().contains(unit) ? letters + 1 : 0;
    }
    return text.size();
}

struct PieceMatches {
    OffsetMap offsets;
    qsizetype pieceStart;
    std::vector<DataMatch>& found;
};

void appendPhoneNumbers(QStringView piece, qsizetype pieceStart, const std::string& region,
                        ScrivloomFindPhoneNumbers find, std::vector<DataMatch>& found) {
    const std::string bytes = utf8Of(piece);
    PieceMatches matches{OffsetMap(bytes), pieceStart, found};
    find(
        bytes.data(), bytes.size(), region.c_str(),
        [](void* context, std::size_t start, std::size_t length, const char* international,
           std::size_t internationalLength) {
            auto& piece = *static_cast<PieceMatches*>(context);
            const qsizetype from = piece.offsets.utf16Offset(start);
            const qsizetype to = piece.offsets.utf16Offset(start + length);
            piece.found.push_back(
                {DataType::PhoneNumber,
                 {piece.pieceStart + from, to - from},
                 QStringLiteral("tel:") + QString::fromUtf8(international, qsizetype(internationalLength))});
        },
        &matches);
}

}  // namespace

std::vector<DataMatch> detectPhoneNumbers(QStringView text, const std::string& region) {
    std::vector<DataMatch> found;
    const ScrivloomFindPhoneNumbers find = matcher();
    if (find == nullptr) {
        return found;
    }
    const std::string matchedRegion = region.empty() ? currentPhoneRegion() : region;
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = pieceEnd(text, start);
        appendPhoneNumbers(text.sliced(start, end - start), start, matchedRegion, find, found);
        start = end;
    }
    return found;
}

}  // namespace platform

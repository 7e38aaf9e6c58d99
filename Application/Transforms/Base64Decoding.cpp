#include "Application/Transforms/Base64Decoding.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/DecodedParts.h"
#include "Platform/Text/UninitializedText.h"
#include "Platform/Text/Utf8.h"

namespace scrivloom {

namespace {

constexpr std::size_t kSliceUnits = std::size_t(1) << 16;
constexpr std::size_t kLongestSequence = 4;
// Texts from this size on are decoded in parts at the same time, of at least
// this many bytes of text each.
constexpr std::size_t kPartedUnits = std::size_t(1) << 19;
constexpr std::size_t kLeastPartBytes = std::size_t(1) << 18;

// Bytes that continue a UTF-8 sequence begun before them.
struct Continuation {
    std::array<char, 3> bytes{};
    std::size_t count = 0;
};

// The bytes continuing a sequence at the start of the group of four units
// `group`: at most three, the longest a sequence has. None for a group that
// is not Base64, which the part holding it refuses.
Continuation continuationAt(std::u16string_view group) {
    std::array<std::uint8_t, 3> bytes{};
    Continuation continuation;
    const std::optional<std::size_t> got = platform::Base64::decodeStrictInto(group, bytes.data());
    while (got && continuation.count < *got && (bytes[continuation.count] & 0xC0) == 0x80) {
        continuation.bytes[continuation.count] = char(bytes[continuation.count]);
        ++continuation.count;
    }
    return continuation;
}

// A run of whole groups of a Base64 text, decoded on its own: the bytes that
// finish a sequence from the part before are decoded there instead, and the
// bytes of the next part that finish this part's last sequence are decoded
// here.
struct Base64Part {
    std::u16string_view units;
    bool endsText = true;
    std::size_t skipped = 0;
    Continuation borrowed;
};

// Decodes a part's bytes and their UTF-8 into `out`, which has room for one
// unit per byte and three more; answers the units written, or nothing when
// the units are not strict Base64 or the bytes not UTF-8. The bytes are
// decoded a slice at a time into a buffer that stays in the cache.
std::optional<qsizetype> decodePart(const Base64Part& part, QChar* out) {
    const std::u16string_view units = part.units;
    const auto bytes = std::make_unique_for_overwrite<char[]>(
        2 * kLongestSequence + platform::Base64::strictDecodedCapacity(std::min(kSliceUnits, units.size())));
    QChar* const start = out;
    qsizetype carried = 0;
    for (std::size_t at = 0; at < units.size(); at += kSliceUnits) {
        const std::u16string_view slice = units.substr(at, kSliceUnits);
        const bool last = at + slice.size() == units.size();
        // Padding ends only the whole text, never a slice before its end.
        if (!(last && part.endsText) && slice.back() == u'=') {
            return std::nullopt;
        }
        const std::optional<std::size_t> got =
            platform::Base64::decodeStrictInto(slice, reinterpret_cast<std::uint8_t*>(bytes.get()) + carried);
        if (!got) {
            return std::nullopt;
        }
        qsizetype filled = carried + qsizetype(*got);
        if (last) {
            std::copy_n(part.borrowed.bytes.begin(), part.borrowed.count, bytes.get() + filled);
            filled += qsizetype(part.borrowed.count);
        }
        const qsizetype begin = at == 0 ? qsizetype(part.skipped) : 0;
        // A sequence cut by the slice's end waits for the next slice; at the
        // end the whole rest is decoded, so a cut-off sequence fails.
        carried = last ? 0 : platform::unfinishedUtf8Sequence(bytes.get(), filled);
        const std::optional<qsizetype> units = platform::utf8DecodedInto(
            QByteArrayView(bytes.get() + begin, filled - carried - begin), reinterpret_cast<char16_t*>(out));
        if (!units) {
            return std::nullopt;
        }
        out += *units;
        std::copy_n(bytes.get() + filled - carried, carried, bytes.get());
    }
    return out - start;
}

// base64Decoded() of a large text in parts at the same time: first writing
// the result's fresh pages takes longer than decoding, and several processors
// share it. Each part starts at a whole group; a UTF-8 sequence that two
// parts share is decoded by the first. The parts land apart and are moved
// together once all are done (see DecodedParts).
std::optional<QString> decodedInParts(std::u16string_view units, std::size_t parts) {
    const std::size_t groups = units.size() / 4;
    std::vector<Base64Part> pieces(parts);
    // Each part's room: its bytes and a sequence's worth more.
    std::vector<qsizetype> bounds{0};
    for (std::size_t k = 0; k < parts; ++k) {
        const std::size_t first = groups * k / parts * 4;
        const std::size_t end = groups * (k + 1) / parts * 4;
        pieces[k].units = units.substr(first, end - first);
        pieces[k].endsText = k + 1 == parts;
        if (k > 0) {
            pieces[k - 1].borrowed = continuationAt(units.substr(first, 4));
            pieces[k].skipped = pieces[k - 1].borrowed.count;
        }
        bounds.push_back(bounds.back() + qsizetype(platform::Base64::strictDecodedCapacity(end - first)) +
                         qsizetype(kLongestSequence));
    }
    QString decoded = platform::uninitializedText(bounds.back());
    platform::DecodedParts places(decoded.data(), bounds);
    platform::Dispatch::concurrentPerform(
        parts, [&](std::size_t k) { places.finish(k, decodePart(pieces[k], places.start(k))); });
    const std::optional<qsizetype> joined = places.join();
    if (!joined) {
        return std::nullopt;
    }
    decoded.truncate(*joined);
    return decoded;
}

}  // namespace

std::optional<QString> base64Decoded(const QString& text) {
    // Only the strict form is accepted: the shared lenient decoder skips line
    // breaks and accepts missing padding, as property lists need.
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    std::size_t(text.size()));
    if (units.size() % 4 != 0) {
        return std::nullopt;
    }
    if (units.size() >= kPartedUnits) {
        const std::size_t parts =
            platform::Dispatch::concurrentParts(units.size() * sizeof(char16_t), kLeastPartBytes);
        if (parts > 1) {
            return decodedInParts(units, parts);
        }
    }
    // The result has room for one unit per byte and is cut to what was
    // decoded.
    QString decoded =
        platform::uninitializedText(qsizetype(platform::Base64::strictDecodedCapacity(units.size())));
    Base64Part whole;
    whole.units = units;
    const std::optional<qsizetype> written = decodePart(whole, decoded.data());
    if (!written) {
        return std::nullopt;
    }
    decoded.truncate(*written);
    return decoded;
}

}  // namespace scrivloom

#include "Application/Commands/SystemToolCommands.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

#include "Application/Transforms/LetterRotation.h"
#include "Application/Transforms/MessageDigest.h"
#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/UninitializedText.h"
#include "Platform/Text/Utf8Slices.h"

namespace scrivloom {

namespace {

// The run of a digest command: the UTF-8 bytes of the text, hashed off the
// main thread while the bytes after them are encoded on another; nothing for
// a text with an unpaired surrogate, found in the chunk being encoded rather
// than by a reading of its own.
InProcessTool digestOfText(DigestAlgorithm algorithm) {
    return [algorithm](const QString& text) -> std::optional<QString> {
        MessageDigest digest(algorithm);
        const bool wellFormed = platform::forEachUtf8Chunk(
            text, true,
            [&digest](QByteArrayView bytes) {
                digest.update(bytes);
                return true;
            },
            platform::utf8ChunkThreads(text));
        std::optional<QString> hex = digest.hexFinal();
        return wellFormed ? hex : std::nullopt;
    };
}

}  // namespace

std::optional<QString> hexDigest(QByteArrayView bytes, DigestAlgorithm algorithm) {
    MessageDigest digest(algorithm);
    digest.update(bytes);
    return digest.hexFinal();
}

std::optional<QString> hexDigestOfUtf8(QStringView text, DigestAlgorithm algorithm) {
    // Hashed a slice at a time, so the text's UTF-8 is never whole in memory.
    MessageDigest digest(algorithm);
    platform::forEachUtf8Slice(text, [&digest](QByteArrayView bytes) { digest.update(bytes); });
    return digest.hexFinal();
}

namespace {

// The end of the piece of `text` from `start` of about `length` units, moved
// back one unit where it would cut a pair.
qsizetype pieceEnd(QStringView text, qsizetype start, qsizetype length) {
    const qsizetype end = std::min(start + length, text.size());
    return end < text.size() && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate() ? end - 1 : end;
}

// ROT13's run: the rotated text, nothing for a text with an unpaired
// surrogate. A large text is rotated in parts at the same time, since reading
// it from memory and first writing the result's fresh pages go faster on
// several threads; each part is checked as it is rotated, a slice at a time
// so that the other parts stop soon after one finds an unpaired surrogate.
std::optional<QString> rotatedWellFormed(QStringView text) {
    constexpr std::size_t kLeastPartBytes = std::size_t(1) << 19;
    constexpr qsizetype kSliceUnits = qsizetype(1) << 14;
    const std::size_t parts =
        platform::Dispatch::concurrentParts(std::size_t(text.size()) * sizeof(char16_t), kLeastPartBytes);
    std::vector<qsizetype> bounds{0};
    for (std::size_t k = 1; k < parts; ++k) {
        bounds.push_back(pieceEnd(text, 0, qsizetype(std::size_t(text.size()) * k / parts)));
    }
    bounds.push_back(text.size());
    QString result = platform::uninitializedText(text.size());
    char16_t* const out = reinterpret_cast<char16_t*>(result.data());
    std::atomic<bool> unpaired{false};
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t k) {
        const QStringView part = text.sliced(bounds[k], bounds[k + 1] - bounds[k]);
        for (qsizetype at = 0; at < part.size() && !unpaired.load(std::memory_order_relaxed);) {
            const QStringView slice = part.sliced(at, pieceEnd(part, at, kSliceUnits) - at);
            if (!rotateLettersOfWellFormed(slice, out + bounds[k] + at)) {
                unpaired = true;
                return;
            }
            at += slice.size();
        }
    });
    if (unpaired) {
        return std::nullopt;
    }
    return result;
}

}  // namespace

QString rotatingAsciiLetters(QStringView text) {
    QString result = platform::uninitializedText(text.size());
    std::transform(text.begin(), text.end(), reinterpret_cast<char16_t*>(result.data()),
                   [](QChar unit) { return rotatedLetter(unit.unicode()); });
    return result;
}

QString ZMD5::name() const {
    return QStringLiteral("MD5");
}

void ZMD5::run(Completion completion) {
    runCheckingInProcess(digestOfText(DigestAlgorithm::MD5), unchangedToolOutput, std::move(completion));
}

QString ZSHA256::name() const {
    return QStringLiteral("SHA256");
}

void ZSHA256::run(Completion completion) {
    runCheckingInProcess(digestOfText(DigestAlgorithm::SHA256), unchangedToolOutput, std::move(completion));
}

QString ZSHA512::name() const {
    return QStringLiteral("SHA512");
}

void ZSHA512::run(Completion completion) {
    runCheckingInProcess(digestOfText(DigestAlgorithm::SHA512), unchangedToolOutput, std::move(completion));
}

QString ZROT13::name() const {
    return QStringLiteral("ROT13");
}

void ZROT13::run(Completion completion) {
    runCheckingInProcess([](const QString& text) { return rotatedWellFormed(text); }, unchangedToolOutput,
                         std::move(completion));
}

}  // namespace scrivloom

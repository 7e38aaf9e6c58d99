// The per-algorithm routines are marked deprecated in favour of the general
// interface; they hash with the same code and start at once (see the header).
#define OPENSSL_SUPPRESS_DEPRECATED

#include "Application/Transforms/MessageDigest.h"

#include <array>
#include <cstddef>

namespace scrivloom {

// Each case makes the variant hold that algorithm's context and starts it. working_ records
// whether the start succeeded, and once it is false it stays false, because update and hexFinal
// can only clear it.
MessageDigest::MessageDigest(DigestAlgorithm algorithm) {
    switch (algorithm) {
        case DigestAlgorithm::MD5:
            working_ = MD5_Init(&state_.emplace<MD5_CTX>()) == 1;
            return;
        case DigestAlgorithm::SHA256:
            working_ = SHA256_Init(&state_.emplace<SHA256_CTX>()) == 1;
            return;
        case DigestAlgorithm::SHA512:
            // SHA-512 leaves the switch, so the start below also covers any value outside the
            // three enumerators.
            break;
    }
    working_ = SHA512_Init(&state_.emplace<SHA512_CTX>()) == 1;
}

void MessageDigest::update(QByteArrayView bytes) {
    if (!working_) {
        return;
    }
    const auto size = std::size_t(bytes.size());
    // The variant's held type picks the routine. The last branch needs no test, because the
    // constructor always leaves one of the three contexts in place.
    if (auto* const md5 = std::get_if<MD5_CTX>(&state_)) {
        working_ = MD5_Update(md5, bytes.data(), size) == 1;
    } else if (auto* const sha256 = std::get_if<SHA256_CTX>(&state_)) {
        working_ = SHA256_Update(sha256, bytes.data(), size) == 1;
    } else {
        working_ = SHA512_Update(&std::get<SHA512_CTX>(state_), bytes.data(), size) == 1;
    }
}

std::optional<QString> MessageDigest::hexFinal() {
    std::array<unsigned char, SHA512_DIGEST_LENGTH> digest{};
    // The buffer is sized for the longest digest, and length narrows it for the shorter ones: MD5
    // yields 16 bytes, which is 32 hex digits.
    std::size_t length = SHA512_DIGEST_LENGTH;
    if (auto* const md5 = std::get_if<MD5_CTX>(&state_)) {
        length = MD5_DIGEST_LENGTH;
        // Because && short-circuits, Final runs only when every earlier step succeeded.
        working_ = working_ && MD5_Final(digest.data(), md5) == 1;
    } else if (auto* const sha256 = std::get_if<SHA256_CTX>(&state_)) {
        length = SHA256_DIGEST_LENGTH;
        working_ = working_ && SHA256_Final(digest.data(), sha256) == 1;
    } else {
        working_ = working_ && SHA512_Final(digest.data(), &std::get<SHA512_CTX>(state_)) == 1;
    }
    if (!working_) {
        return std::nullopt;
    }
    // Cleared after a successful finish, so a later update is ignored and a second hexFinal
    // answers nothing instead of finishing the context again.
    working_ = false;
    // fromRawData only points at the local array; toHex builds its own copy, two lowercase digits
    // per byte, before the array goes out of scope.
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char*>(digest.data()), qsizetype(length)).toHex());
}

}  // namespace scrivloom

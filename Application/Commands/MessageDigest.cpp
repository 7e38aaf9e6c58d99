// The per-algorithm routines are marked deprecated in favour of the general
// interface; they hash with the same code and start at once (see the header).
#define OPENSSL_SUPPRESS_DEPRECATED

#include "Application/Commands/MessageDigest.h"

#include <array>
#include <cstddef>

namespace scrivloom {

namespace {

// Merges several lambdas into one visitor, so std::visit calls the one whose parameter matches the
// context that state_ holds.
template <typename... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
// The deduction guide lets Overloaded{...} be built from lambdas without naming their types.
template <typename... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

}  // namespace

// Each branch emplaces the context for its algorithm and records whether the OpenSSL init returned
// 1. Any value other than MD5 or SHA256 reaches the SHA512 init below.
MessageDigest::MessageDigest(DigestAlgorithm algorithm) {
    switch (algorithm) {
        case DigestAlgorithm::MD5:
            working_ = MD5_Init(&state_.emplace<MD5_CTX>()) == 1;
            return;
        case DigestAlgorithm::SHA256:
            working_ = SHA256_Init(&state_.emplace<SHA256_CTX>()) == 1;
            return;
        case DigestAlgorithm::SHA512:
            break;
    }
    working_ = SHA512_Init(&state_.emplace<SHA512_CTX>()) == 1;
}

// Once working_ is false, updates are skipped, so an earlier failure stays in place until hexFinal
// reports it.
void MessageDigest::update(QByteArrayView bytes) {
    if (!working_) {
        return;
    }
    const auto size = std::size_t(bytes.size());
    working_ = std::visit(Overloaded{
                              [&](MD5_CTX& state) { return MD5_Update(&state, bytes.data(), size); },
                              [&](SHA256_CTX& state) { return SHA256_Update(&state, bytes.data(), size); },
                              [&](SHA512_CTX& state) { return SHA512_Update(&state, bytes.data(), size); },
                          },
                          state_) == 1;
}

std::optional<QString> MessageDigest::hexFinal() {
    // The buffer is sized for the longest digest, SHA512's 64 bytes. The visitor sets how much of
    // it counts, for example 16 bytes for MD5, which becomes 32 hex characters.
    std::array<unsigned char, SHA512_DIGEST_LENGTH> digest{};
    std::size_t length = 0;
    if (working_) {
        working_ = std::visit(Overloaded{
                                  [&](MD5_CTX& state) {
                                      length = MD5_DIGEST_LENGTH;
                                      return MD5_Final(digest.data(), &state);
                                  },
                                  [&](SHA256_CTX& state) {
                                      length = SHA256_DIGEST_LENGTH;
                                      return SHA256_Final(digest.data(), &state);
                                  },
                                  [&](SHA512_CTX& state) {
                                      length = SHA512_DIGEST_LENGTH;
                                      return SHA512_Final(digest.data(), &state);
                                  },
                              },
                              state_) == 1;
    }
    if (!working_) {
        return std::nullopt;
    }
    // The Final call has used up the context, so a second hexFinal gives nothing and later updates
    // do nothing.
    working_ = false;
    // fromRawData wraps the local buffer without copying, and toHex builds a new array before
    // digest goes out of scope.
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char*>(digest.data()), qsizetype(length)).toHex());
}

}  // namespace scrivloom

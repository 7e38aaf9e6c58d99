/*
 * Encrypts and decrypts with a password in a "Salted__" layout: the magic, then the salt, then the
 * AES-128-CBC ciphertext, written as Base64 in lines of 64 characters. Key and IV both come from
 * one EVP_BytesToKey round with SHA-256 over the password and the salt, so the same password and
 * salt always give the same output. Encryption derives the key, runs the cipher, puts the header
 * in front and splits the result into lines. Decryption decodes, checks the header and the block
 * sizes, reads the salt from just after the magic, and runs the cipher the other way.
 */
#include "Application/Transforms/PasswordCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "Platform/Foundation/Base64.h"

namespace scrivloom {

namespace {

constexpr std::string_view kMagic = "Salted__";
constexpr int kKeyLength = 16;
constexpr int kBlockLength = 16;
constexpr qsizetype kLineLength = 64;

// Lets unique_ptr free the context on every return path of runCipher, including the early
// failures.
struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

// Key and IV, wiped when they go out of scope.
struct KeyMaterial {
    unsigned char key[kKeyLength] = {};
    unsigned char iv[kBlockLength] = {};
    // OPENSSL_cleanse is used so that the wipe is not dropped as a dead store into memory about to
    // be released.
    ~KeyMaterial() {
        OPENSSL_cleanse(key, sizeof key);
        OPENSSL_cleanse(iv, sizeof iv);
    }
};

bool deriveKey(QByteArrayView password, const unsigned char* salt, KeyMaterial& material) {
    // Given no data at all the derivation only reports the key length and
    // leaves key and IV untouched (all zeros here); an empty password must
    // still derive both from the salt, as the command-line tool does.
    static const unsigned char kNoPassword = 0;
    const auto* data =
        password.isEmpty() ? &kNoPassword : reinterpret_cast<const unsigned char*>(password.data());
    // The derivation uses one iteration and answers the key length on success, so any other answer
    // counts as failure. A single 32-byte SHA-256 output fills the 16-byte key and then the
    // 16-byte IV.
    return EVP_BytesToKey(EVP_aes_128_cbc(), EVP_sha256(), salt, data, static_cast<int>(password.size()), 1,
                          material.key, material.iv) == kKeyLength;
}

// Runs the whole cipher over `input`; nothing when any step fails (for
// decryption: bad padding).
std::optional<QByteArray> runCipher(bool encrypt, const KeyMaterial& material, QByteArrayView input) {
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, material.key, material.iv,
                                      encrypt ? 1 : 0) != 1) {
        return std::nullopt;
    }
    // CBC padding adds at most one block, so input plus one block always holds the output; for
    // example, 32 bytes in gives 48 bytes out when encrypting.
    QByteArray output(input.size() + kBlockLength, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    const auto* in = reinterpret_cast<const unsigned char*>(input.data());
    qsizetype written = 0;
    // EVP takes int lengths; feed large inputs in pieces.
    constexpr qsizetype kChunk = 1 << 24;
    for (qsizetype offset = 0; offset < input.size(); offset += kChunk) {
        // Each piece is at most 16 MiB, so the cast to int cannot overflow. An empty input skips
        // the loop, and Final alone then writes one block of padding.
        const int length = static_cast<int>(std::min(kChunk, input.size() - offset));
        int produced = 0;
        if (EVP_CipherUpdate(context.get(), out + written, &produced, in + offset, length) != 1) {
            return std::nullopt;
        }
        written += produced;
    }
    int finalLength = 0;
    // When encrypting, Final writes the padded last block; when decrypting, it checks the padding
    // and strips it.
    if (EVP_CipherFinal_ex(context.get(), out + written, &finalLength) != 1) {
        return std::nullopt;
    }
    // Shrinks the buffer to the bytes actually written; the rest of output was never filled.
    output.truncate(written + finalLength);
    return output;
}

QByteArray armoured(const QByteArray& bytes) {
    const std::string encoded = platform::Base64::encode(std::span(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
    QByteArray lines;
    // One extra byte for each full line covers the separators.
    lines.reserve(static_cast<qsizetype>(encoded.size()) +
                  static_cast<qsizetype>(encoded.size()) / kLineLength);
    // Cuts the encoding into 64-character lines joined by "\n", with none at the end: 130
    // characters give lines of 64, 64 and 2.
    for (std::size_t offset = 0; offset < encoded.size(); offset += kLineLength) {
        if (offset > 0) {
            lines += '\n';
        }
        lines.append(encoded.data() + offset,
                     static_cast<qsizetype>(std::min<std::size_t>(kLineLength, encoded.size() - offset)));
    }
    return lines;
}

}  // namespace

std::optional<QByteArray> encryptWithPassword(QByteArrayView plaintext, QByteArrayView password) {
    PasswordSalt salt;
    // RAND_bytes answers 1 only when it filled the salt; on any other answer nothing is encrypted.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
        return std::nullopt;
    }
    return encryptWithPassword(plaintext, password, salt);
}

std::optional<QByteArray> encryptWithPassword(QByteArrayView plaintext, QByteArrayView password,
                                              const PasswordSalt& salt) {
    KeyMaterial material;
    if (!deriveKey(password, salt.data(), material)) {
        return std::nullopt;
    }
    const std::optional<QByteArray> ciphertext = runCipher(true, material, plaintext);
    if (!ciphertext) {
        return std::nullopt;
    }
    // The header goes first, with the magic and then the salt, which decryptWithPassword reads
    // back from just after the magic.
    QByteArray bytes(kMagic.data(), static_cast<qsizetype>(kMagic.size()));
    bytes.append(reinterpret_cast<const char*>(salt.data()), static_cast<qsizetype>(salt.size()));
    bytes += *ciphertext;
    return armoured(bytes);
}

std::optional<QByteArray> decryptWithPassword(QByteArrayView armour, QByteArrayView password) {
    const auto bytes =
        platform::Base64::decode(std::string_view(armour.data(), static_cast<std::size_t>(armour.size())));
    const std::size_t header = kMagic.size() + PasswordSalt().size();
    // Valid input has the full header, then at least one block (padding always adds one) and a
    // whole number of blocks, and begins with the magic. Anything else fails before a key is
    // derived.
    if (!bytes || bytes->size() < header + kBlockLength || (bytes->size() - header) % kBlockLength != 0 ||
        std::string_view(reinterpret_cast<const char*>(bytes->data()), kMagic.size()) != kMagic) {
        return std::nullopt;
    }
    KeyMaterial material;
    if (!deriveKey(password, bytes->data() + kMagic.size(), material)) {
        return std::nullopt;
    }
    // The ciphertext is viewed in place, starting right after the header.
    return runCipher(false, material,
                     QByteArrayView(reinterpret_cast<const char*>(bytes->data() + header),
                                    static_cast<qsizetype>(bytes->size() - header)));
}

}  // namespace scrivloom

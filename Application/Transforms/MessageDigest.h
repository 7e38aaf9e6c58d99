#pragma once

#include <openssl/md5.h>
#include <openssl/sha.h>

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <variant>

namespace scrivloom {

enum class DigestAlgorithm { MD5, SHA256, SHA512 };

// A digest of bytes handed over a piece at a time. It hashes with the
// library's own routine for each algorithm rather than through the library's
// general interface, which finds its algorithms by loading its configuration
// and providers on the first use in a process: 3 to 5 ms, as long as hashing
// two megabytes, before a byte is hashed.
class MessageDigest {
public:
    explicit MessageDigest(DigestAlgorithm algorithm);

    void update(QByteArrayView bytes);

    // The digest of every byte handed over, in lowercase hexadecimal; nothing
    // when the library reported a failure. Ends the digest.
    std::optional<QString> hexFinal();

private:
    std::variant<MD5_CTX, SHA256_CTX, SHA512_CTX> state_;
    bool working_ = true;
};

}  // namespace scrivloom

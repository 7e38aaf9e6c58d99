#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

// Encrypts the short values the client writes to disk (target tokens) with
// AES-256-CBC, PKCS7 padding and a fresh random IV per value. Two keys live in
// the keychain under "kZSEncryptionKeyTag" and "kZSEncryptionKeyTagAlternate";
// the current one changes every 365 days (recorded under the setting
// "EncryptionKeyMetadata" as "<tag>/<expiry>"), and every value names the tag
// of its key so older values stay readable.
//
// An encrypted value is "<tag>/AES/CBC/PKCS7/32", ":", the 16-byte IV and the
// ciphertext; a value without that prefix is a legacy one: bare ciphertext
// under "kZSEncryptionKeyTag" with a zero IV. Failures are logged and answered
// as nothing. Any thread.
class ZEDEEncrypter {
public:
    static constexpr const char kKeyTag[] = "kZSEncryptionKeyTag";
    static constexpr const char kAlternateKeyTag[] = "kZSEncryptionKeyTagAlternate";
    enum class Operation { Encrypt = 0, Decrypt = 1 };
    // Fills the buffer with secure random bytes; false when it could not.
    using RandomSource = std::function<bool(unsigned char* buffer, std::size_t size)>;

    // Base64 text of the encrypted UTF-8 bytes.
    std::optional<std::string> encryptString(const std::string& string);
    std::optional<std::string> decryptString(const std::string& string);
    std::optional<Data> encryptData(const Data& data);
    std::optional<Data> decryptData(const Data& data);
    // The 32-byte key of a tag, made and stored when the keychain has none.
    // A key this object has seen is kept for its life.
    std::optional<Data> getKeyWithKeyTag(const std::string& tag);

    // The tag new values use; rotates when none is recorded or it expired.
    static std::string getCurrentKeyTag();
    // Records `tag` as current until 365 days from now (its key is kept).
    static void rotateToNewKeyTag(const std::string& tag);
    // 32 random bytes stored under `tag`; nothing (and nothing stored) when
    // the random source fails.
    static std::optional<Data> generateAndSaveKeyWithTag(const std::string& tag);
    static std::optional<Data> generateInitializationVector();
    static Data getMetadataStringWithKeyTag(const std::string& tag);
    static std::optional<Data> performCryptoOperation(Operation operation, const Data& input, const Data& iv,
                                                      const Data& key);

    // Replaces the secure random source (tests inject failures); null puts
    // the system's back.
    static void setRandomSource(RandomSource source);

private:
    std::mutex cacheMutex_;
    std::optional<Data> originalKeyData_;
    std::optional<Data> alternateKeyData_;
};

}  // namespace zedezedid

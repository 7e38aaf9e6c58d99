/*
 * Encrypts and decrypts values with AES-256-CBC through OpenSSL's EVP interface, using one of two
 * 32-byte keys kept base64-encoded in the keychain. encryptData asks getCurrentKeyTag for the
 * active tag, which rotates the tag in the settings when it is missing or expired. It then gets
 * that tag's key through getKeyWithKeyTag (from the cache, then the keychain, then a new key),
 * draws a random IV, and prefixes the ciphertext with the tag's metadata, ':' and the IV.
 * decryptData reads that prefix back to pick the key, or falls back to the legacy form. Tag choice
 * and key creation share one process-wide recursive lock, and each object guards its key cache
 * with its own mutex.
 */
#include "ZedEzedid/Internals/Util/ZEDEEncrypter.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/SharedSlot.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Util/ZEDEKeychainUtil.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDERandomBytes.h"
#include "ZedEzedid/Internals/Util/ZEDEUtf16.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {
namespace {

constexpr const char kMetadataKey[] = "EncryptionKeyMetadata";
constexpr const char kCipherSuffix[] = "/AES/CBC/PKCS7/32";
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kIvSize = 16;
// 31536000 seconds is 365 × 86400, the time a tag stays current after rotateToNewKeyTag.
constexpr auto kKeyLifetime = std::chrono::seconds(31536000);

// Choosing the current tag and creating a missing key each happen under this
// lock, so two threads never rotate twice or make two keys for one tag.
std::recursive_mutex& encrypterLock() {
    // The lock is allocated and never freed, so it stays usable even while statics are destroyed
    // at exit.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

platform::SharedSlot<const ZEDEEncrypter::RandomSource>& randomSource() {
    static auto* source = new platform::SharedSlot<const ZEDEEncrypter::RandomSource>();
    return *source;
}

// Uses the source injected with setRandomSource when one is stored, else ZEDETakeRandomBytes; the
// result is whether the buffer was filled.
bool randomBytes(unsigned char* buffer, std::size_t size) {
    if (const auto source = randomSource().load()) {
        return (*source)(buffer, size);
    }
    return ZEDETakeRandomBytes(buffer, size);
}

std::string base64(const Data& data) {
    return platform::Base64::encode(data);
}

}  // namespace

void ZEDEEncrypter::setRandomSource(RandomSource source) {
    // An empty function stores null, which sends randomBytes back to the system source.
    randomSource().store(source ? std::make_shared<const RandomSource>(std::move(source)) : nullptr);
}

std::string ZEDEEncrypter::getCurrentKeyTag() {
    std::lock_guard lock(encrypterLock());
    const auto stored = ZEDEZedEzedidUserDefaults::shared().objectForKey(kMetadataKey);
    const std::string* metadata = stored ? stored->get<std::string>() : nullptr;
    // Missing or non-string metadata counts as never rotated, so the alternate tag becomes
    // current.
    if (!metadata) {
        rotateToNewKeyTag(kAlternateKeyTag);
        return kAlternateKeyTag;
    }
    // For metadata "<tag>/<expiry>" the tag is the text before the first '/'; without a slash the
    // whole text is the tag, and with no expiry to read it is treated as expired.
    const auto slash = metadata->find('/');
    const std::string tag = metadata->substr(0, slash);
    if (slash != std::string::npos) {
        const auto expiry = ZEDEUtility::dateFromISO8601(metadata->substr(slash + 1));
        // An expiry that does not parse also counts as expired; an expiry equal to now is still
        // current.
        if (expiry && *expiry >= ZEDEUtility::now()) {
            return tag;
        }
    }
    // Rotation alternates: an expired kKeyTag moves to kAlternateKeyTag, and an expired alternate
    // or any unknown tag moves to kKeyTag. If the keychain still holds a key for the next tag,
    // that key is reused.
    const std::string next = tag == kKeyTag ? kAlternateKeyTag : kKeyTag;
    rotateToNewKeyTag(next);
    return next;
}

void ZEDEEncrypter::rotateToNewKeyTag(const std::string& tag) {
    // Only the metadata changes here; getKeyWithKeyTag makes the tag's key later, when it is first
    // needed.
    const auto expiry = ZEDEUtility::now() + kKeyLifetime;
    ZEDEZedEzedidUserDefaults::shared().setObject(
        platform::PlistValue(tag + "/" + ZEDEUtility::dateToISO8601(expiry)), kMetadataKey);
}

std::optional<Data> ZEDEEncrypter::generateAndSaveKeyWithTag(const std::string& tag) {
    Data key(kKeySize);
    if (!randomBytes(key.data(), key.size())) {
        ZEDELogError(kZEDELogTag,
                     [] { return std::string("Error generating encryption key. Error code: -1"); });
        return std::nullopt;
    }
    // A key that could not be stored is not returned, so nothing gets encrypted with a key that
    // would be lost.
    if (!ZEDEKeychainUtil::storeString(base64(key), tag)) {
        return std::nullopt;
    }
    return key;
}

std::optional<Data> ZEDEEncrypter::generateInitializationVector() {
    Data iv(kIvSize);
    if (!randomBytes(iv.data(), iv.size())) {
        ZEDELogError(kZEDELogTag,
                     [] { return std::string("Error generating initialization vector. Error code: -1"); });
        return std::nullopt;
    }
    return iv;
}

Data ZEDEEncrypter::getMetadataStringWithKeyTag(const std::string& tag) {
    const std::string text = tag + kCipherSuffix;
    return ZEDEDataOf(text);
}

std::optional<Data> ZEDEEncrypter::getKeyWithKeyTag(const std::string& tag) {
    // Every tag other than kKeyTag shares the alternate cache slot.
    auto& cache = tag == kKeyTag ? originalKeyData_ : alternateKeyData_;
    {
        std::lock_guard lock(cacheMutex_);
        if (cache) {
            return cache;
        }
    }
    const auto decoded = [](const std::optional<std::string>& text) -> std::optional<Data> {
        auto key = text ? platform::Base64::decode(*text) : std::nullopt;
        if (!key || key->size() != kKeySize) {
            return std::nullopt;
        }
        return key;
    };
    auto key = decoded(ZEDEKeychainUtil::stringForKey(tag));
    // The first read happens outside encrypterLock. Only on failure is the lock taken and the
    // keychain read again with its status, so a thread that lost the race picks up the key another
    // thread just stored instead of making a second one.
    if (!key) {
        std::lock_guard lock(encrypterLock());
        std::int32_t status = kZEDEKeychainSuccess;
        const auto again = ZEDEKeychainUtil::stringForKey(tag, &status);
        key = decoded(again);
        // A key that is there but unreadable is never replaced: values made
        // with it would become unreadable for good.
        if (!key && status == kZEDEKeychainItemNotFound) {
            key = generateAndSaveKeyWithTag(tag);
        }
    }
    if (key) {
        std::lock_guard lock(cacheMutex_);
        cache = key;
    }
    return key;
}

std::optional<Data> ZEDEEncrypter::performCryptoOperation(Operation operation, const Data& input,
                                                          const Data& iv, const Data& key) {
    if (key.size() != kKeySize || iv.size() != kIvSize) {
        ZEDELogError(kZEDELogTag, [] { return std::string("Error performing encryption or decryption."); });
        return std::nullopt;
    }
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  &EVP_CIPHER_CTX_free);
    // CBC with PKCS7 writes at most the input plus one 16-byte block across update and final, so
    // input + 17 bytes is always enough.
    Data output(input.size() + kIvSize + 1);
    int written = 0;
    int finalWritten = 0;
    const int encrypt = operation == Operation::Encrypt ? 1 : 0;
    const bool ok =
        context &&
        EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt) == 1 &&
        EVP_CipherUpdate(context.get(), output.data(), &written, input.data(),
                         static_cast<int>(input.size())) == 1 &&
        EVP_CipherFinal_ex(context.get(), output.data() + written, &finalWritten) == 1;
    if (!ok) {
        ZEDELogError(kZEDELogTag, [] { return std::string("Error performing encryption or decryption."); });
        return std::nullopt;
    }
    // Encrypting 5 bytes gives 16 and 16 bytes give 32, since padding always adds at least one
    // byte. Decryption strips the padding, and a wrong key or damaged input usually fails in
    // EVP_CipherFinal_ex.
    output.resize(static_cast<std::size_t>(written + finalWritten));
    return output;
}

std::optional<Data> ZEDEEncrypter::encryptData(const Data& data) {
    const auto tag = getCurrentKeyTag();
    const auto key = getKeyWithKeyTag(tag);
    if (!key) {
        return std::nullopt;
    }
    const auto iv = generateInitializationVector();
    if (!iv) {
        return std::nullopt;
    }
    const auto cipher = performCryptoOperation(Operation::Encrypt, data, *iv, *key);
    if (!cipher) {
        return std::nullopt;
    }
    // Layout for kKeyTag and 5 plaintext bytes: 36 bytes of tag and suffix, ':', 16 IV bytes and
    // 16 cipher bytes, 69 in all.
    Data value = getMetadataStringWithKeyTag(tag);
    value.push_back(':');
    value.insert(value.end(), iv->begin(), iv->end());
    value.insert(value.end(), cipher->begin(), cipher->end());
    return value;
}

std::optional<Data> ZEDEEncrypter::decryptData(const Data& data) {
    // The first ':' ends the prefix, since neither tag nor suffix contains one; with no colon at
    // all the value is treated as legacy.
    const auto colon = std::find(data.begin(), data.end(), ':');
    const Data prefix(data.begin(), colon);
    for (const char* tag : {kKeyTag, kAlternateKeyTag}) {
        if (colon != data.end() && prefix == getMetadataStringWithKeyTag(tag)) {
            const auto ivStart = colon + 1;
            // The IV must be complete; the ciphertext after it may be empty, which decryption then
            // rejects.
            if (data.end() - ivStart < static_cast<std::ptrdiff_t>(kIvSize)) {
                ZEDELogError(kZEDELogTag,
                             [] { return std::string("Error performing encryption or decryption."); });
                return std::nullopt;
            }
            const auto key = getKeyWithKeyTag(tag);
            if (!key) {
                return std::nullopt;
            }
            return performCryptoOperation(Operation::Decrypt, Data(ivStart + kIvSize, data.end()),
                                          Data(ivStart, ivStart + kIvSize), *key);
        }
    }
    // With no known prefix, the whole value is legacy ciphertext under kKeyTag with an all-zero
    // IV.
    const auto key = getKeyWithKeyTag(kKeyTag);
    if (!key) {
        return std::nullopt;
    }
    return performCryptoOperation(Operation::Decrypt, data, Data(kIvSize, 0), *key);
}

std::optional<std::string> ZEDEEncrypter::encryptString(const std::string& string) {
    const auto value = encryptData(ZEDEDataOf(string));
    if (!value) {
        return std::nullopt;
    }
    return base64(*value);
}

std::optional<std::string> ZEDEEncrypter::decryptString(const std::string& string) {
    // Text that is not valid base64 is logged as a warning and answered with nothing.
    const auto data = platform::Base64::decode(string);
    if (!data) {
        ZEDELogWarning(kZEDELogTag,
                       [] { return std::string("Conversion of encrypted string to NSData failed."); });
        return std::nullopt;
    }
    const auto plain = decryptData(*data);
    if (!plain) {
        return std::nullopt;
    }
    std::string text(plain->begin(), plain->end());
    // Decrypted bytes that are not valid UTF-8 are refused rather than returned as text.
    if (!ZEDEIsValidUtf8(text)) {
        ZEDELogWarning(kZEDELogTag,
                       [] { return std::string("Converting decrypted NSData to NSString failed."); });
        return std::nullopt;
    }
    return text;
}

}  // namespace zedezedid

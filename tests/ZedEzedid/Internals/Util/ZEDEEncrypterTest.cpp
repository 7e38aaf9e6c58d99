/*
 * Checks ZEDEEncrypter's key tag rotation, tracked as tag-and-expiry metadata in user defaults,
 * and its output format: base64 of a tag and algorithm header, a 16-byte IV, then AES-CBC PKCS7
 * blocks. Further tests cover decrypting older and zero-IV headerless values, logged failures on
 * damaged input or a failing random source, distinct IVs across threads, and keys cached per
 * instance. Each test gets fresh settings, a temporary keychain and a manual clock through the
 * fixture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "Platform/Foundation/Base64.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Util/ZEDEEncrypter.h"
#include "ZedEzedid/Internals/Util/ZEDEKeychainUtil.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "tests/ZedEzedid/FreshSettings.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedid/ManualNow.h"
#include "tests/ZedEzedid/TempKeychain.h"

namespace {

using namespace zedezedid;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string text(const Data& data) {
    return std::string(data.begin(), data.end());
}

// Logging everything lets tests count messages with log.containing. The destructor restores the
// default random source so a failing one cannot reach the next test. The support members are
// declared before encrypter, so they are constructed before it and destroyed after it.
class ZEDEEncrypterTest : public zedetest::LoggerFixture {
protected:
    ZEDEEncrypterTest() { logEverything(); }
    ~ZEDEEncrypterTest() override { ZEDEEncrypter::setRandomSource(nullptr); }

    // Returns the stored metadata string, or nullopt when it is absent or not a string.
    static std::optional<std::string> metadata() {
        const auto stored = ZEDEZedEzedidUserDefaults::shared().objectForKey("EncryptionKeyMetadata");
        return stored && stored->get<std::string>() ? std::optional(*stored->get<std::string>())
                                                    : std::nullopt;
    }

    zedetest::FreshSettings settings;
    zedetest::TempKeychain keychain;
    zedetest::ManualNow now;
    ZEDEEncrypter encrypter;
};

// Equal plaintexts encrypt differently because each gets a fresh IV, and a new instance decrypts
// the second one, so the key is read back from the keychain. Only the alternate tag has a keychain
// entry.
TEST_F(ZEDEEncrypterTest, AFreshInstallUsesTheAlternateTagForAYear) {
    const auto first = encrypter.encryptString("token-1");
    const auto second = encrypter.encryptString("token-1");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(encrypter.decryptString(*first), "token-1");
    EXPECT_EQ(ZEDEEncrypter().decryptString(*second), "token-1");
    EXPECT_EQ(metadata(), "kZSEncryptionKeyTagAlternate/2027-01-02T03:00:00.000Z");
    const auto raw = platform::Base64::decode(*first);
    ASSERT_TRUE(raw);
    EXPECT_THAT(text(*raw), StartsWith("kZSEncryptionKeyTagAlternate/AES/CBC/PKCS7/32:"));
    // Metadata, separator, IV and one block for 7 bytes.
    EXPECT_EQ(raw->size(), std::string("kZSEncryptionKeyTagAlternate/AES/CBC/PKCS7/32:").size() + 16 + 16);
    EXPECT_TRUE(ZEDEKeychainUtil::stringForKey("kZSEncryptionKeyTagAlternate"));
    EXPECT_FALSE(ZEDEKeychainUtil::stringForKey("kZSEncryptionKeyTag"));
}

// Exactly 365 days keeps the alternate tag; one second more switches to the other tag and writes
// new metadata. The old value still decrypts because its header names the key it used.
TEST_F(ZEDEEncrypterTest, AnExpiredTagSwitchesAndOlderValuesStayReadable) {
    const auto old = *encrypter.encryptString("before");
    now.advance(365.0 * 86400);
    EXPECT_EQ(ZEDEEncrypter::getCurrentKeyTag(), "kZSEncryptionKeyTagAlternate");
    now.advance(1);
    EXPECT_EQ(ZEDEEncrypter::getCurrentKeyTag(), "kZSEncryptionKeyTag");
    EXPECT_EQ(metadata(), "kZSEncryptionKeyTag/2028-01-02T03:00:01.000Z");
    const auto fresh = *encrypter.encryptString("after");
    EXPECT_THAT(text(*platform::Base64::decode(fresh)), StartsWith("kZSEncryptionKeyTag/AES"));
    EXPECT_EQ(ZEDEEncrypter().decryptString(old), "before");
    EXPECT_EQ(ZEDEEncrypter().decryptString(fresh), "after");
}

// Both a tag with no time and a time that cannot be parsed make getCurrentKeyTag pick the
// alternate tag.
TEST_F(ZEDEEncrypterTest, UnreadableMetadataRotates) {
    for (const char* stored : {"kZSEncryptionKeyTag", "kZSEncryptionKeyTag/yesterday"}) {
        ZEDEZedEzedidUserDefaults::shared().setObject(platform::PlistValue(stored), "EncryptionKeyMetadata");
        EXPECT_EQ(ZEDEEncrypter::getCurrentKeyTag(), "kZSEncryptionKeyTagAlternate") << stored;
    }
}

// The key is 32 bytes, so this is AES-256. Raw ciphertext with no header and an all-zero IV
// decrypts with the kZSEncryptionKeyTag key.
TEST_F(ZEDEEncrypterTest, ALegacyValueWithAZeroIvDecrypts) {
    const auto key = encrypter.getKeyWithKeyTag("kZSEncryptionKeyTag");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 32U);
    const std::string plain = "legacy:token";
    const auto cipher = ZEDEEncrypter::performCryptoOperation(
        ZEDEEncrypter::Operation::Encrypt, Data(plain.begin(), plain.end()), Data(16, 0), *key);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(ZEDEEncrypter().decryptString(platform::Base64::encode(*cipher)), plain);
}

TEST_F(ZEDEEncrypterTest, DamagedInputGivesNothing) {
    EXPECT_EQ(encrypter.decryptString("*** not base64 ***"), std::nullopt);
    EXPECT_EQ(log.containing("Conversion of encrypted string to NSData failed.").size(), 1U);
    // A valid header followed by five bytes is too short for an IV and a block, so nothing comes
    // back.
    const std::string truncated = "kZSEncryptionKeyTag/AES/CBC/PKCS7/32:short";
    EXPECT_EQ(encrypter.decryptData(Data(truncated.begin(), truncated.end())), std::nullopt);
    log.clear();
    // "x" is one block: the stored IV, then the cipher block. Damaging the
    // cipher block leaves the padding valid one time in 256; the IV's last
    // byte is XORed straight into the padding's last byte (15 becomes 90),
    // so damaging it always breaks the padding.
    auto value = *platform::Base64::decode(*encrypter.encryptString("x"));
    ASSERT_GE(value.size(), 32U);
    // The single cipher block fills the last 16 bytes, so size - 17 is the IV's last byte.
    value[value.size() - 17] ^= 0x55;
    EXPECT_EQ(encrypter.decryptData(value), std::nullopt);
    EXPECT_EQ(log.containing("Error performing encryption or decryption.").size(), 1U);
}

// Empty plaintext still gets a full 16-byte padding block, the same size as seven bytes.
TEST_F(ZEDEEncrypterTest, AnEmptyStringIsOneBlockOfPadding) {
    const auto raw = platform::Base64::decode(*encrypter.encryptString(""));
    EXPECT_EQ(raw->size(), std::string("kZSEncryptionKeyTagAlternate/AES/CBC/PKCS7/32:").size() + 16 + 16);
    EXPECT_EQ(encrypter.decryptString(platform::Base64::encode(*raw)), "");
}

TEST_F(ZEDEEncrypterTest, EveryEncryptionTakesAFreshIvAcrossThreads) {
    std::vector<std::vector<std::string>> made(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < made.size(); ++t) {
        threads.emplace_back([&, t] {
            // More than one thread's block of random bytes.
            for (int i = 0; i < 600; ++i) {
                made[t].push_back(encrypter.encryptString("token").value_or(""));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::string> distinct;
    for (const auto& texts : made) {
        for (const auto& text : texts) {
            ASSERT_EQ(encrypter.decryptString(text), "token");
            distinct.insert(text);
        }
    }
    // All 2400 values decrypt and none repeat, so no IV was reused across threads.
    EXPECT_EQ(distinct.size(), 4U * 600U);
}

// With no key stored yet, the failure happens while making the key, and nothing is written to the
// keychain.
TEST_F(ZEDEEncrypterTest, AFailingRandomSourceStoresNoKeyAndEncryptsNothing) {
    ZEDEEncrypter::setRandomSource([](unsigned char*, std::size_t) { return false; });
    EXPECT_EQ(encrypter.encryptString("x"), std::nullopt);
    EXPECT_FALSE(ZEDEKeychainUtil::stringForKey("kZSEncryptionKeyTagAlternate"));
    EXPECT_EQ(log.containing("Error generating encryption key.").size(), 1U);

    // Creating the key with the default source first moves the next failure to IV generation,
    // which logs a different message.
    ZEDEEncrypter::setRandomSource(nullptr);
    ASSERT_TRUE(encrypter.getKeyWithKeyTag("kZSEncryptionKeyTagAlternate"));
    ZEDEEncrypter::setRandomSource([](unsigned char*, std::size_t) { return false; });
    EXPECT_EQ(encrypter.encryptString("x"), std::nullopt);
    EXPECT_EQ(log.containing("Error generating initialization vector.").size(), 1U);
}

// The reader caches the key after its first read. Overwriting the keychain entry does not affect
// it, but a new instance cannot decrypt, and the unreadable entry is left in place rather than
// replaced.
TEST_F(ZEDEEncrypterTest, AKeyIsReadFromTheKeychainOnceAndNeverReplacedWhenUnreadable) {
    const auto value = *encrypter.encryptString("kept");
    ZEDEEncrypter reader;
    EXPECT_EQ(reader.decryptString(value), "kept");
    // The reader keeps the key it has seen, even when the keychain loses it.
    ZEDEKeychainUtil::storeString("not a key", "kZSEncryptionKeyTagAlternate");
    EXPECT_EQ(reader.decryptString(value), "kept");
    EXPECT_EQ(ZEDEEncrypter().decryptString(value), std::nullopt);
    EXPECT_EQ(ZEDEKeychainUtil::stringForKey("kZSEncryptionKeyTagAlternate"), "not a key");
}

}  // namespace

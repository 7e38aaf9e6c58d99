/*
 * Checks ZEDEKeychainUtil against a temporary keychain. A second store under a key replaces the
 * value, reads report a status through an optional out-pointer, and a delete returns the removed
 * string. clear empties only the default service, and a damaged keychain file makes storing fail.
 * Each case also checks the lines the calls log, which is why the fixture logs every level.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZedEzedid/Internals/Util/ZEDEKeychainUtil.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedid/TempKeychain.h"

namespace {

using namespace zedezedid;
using ::testing::HasSubstr;

class ZEDEKeychainUtilTest : public zedetest::LoggerFixture {
protected:
    ZEDEKeychainUtilTest() { logEverything(); }
    zedetest::TempKeychain keychain;
};

TEST_F(ZEDEKeychainUtilTest, StoresReplacesReadsAndDeletesUnderTheClientsService) {
    EXPECT_EQ(ZEDEKeychainUtil::defaultServiceName(), "org.scrivloom.Scrivloom.ZedEzedid");
    EXPECT_TRUE(ZEDEKeychainUtil::storeString("one", "kZSEncryptionKeyTag"));
    EXPECT_TRUE(ZEDEKeychainUtil::storeString("two", "kZSEncryptionKeyTag"));
    // The status is preset to a value that is neither result, so the check shows stringForKey
    // wrote it.
    std::int32_t status = 1;
    EXPECT_EQ(ZEDEKeychainUtil::stringForKey("kZSEncryptionKeyTag", &status), "two");
    EXPECT_EQ(status, kZEDEKeychainSuccess);
    std::string raw;
    // Reading through the platform keychain directly shows the value lies under the default
    // service name.
    EXPECT_EQ(keychain.keychain().copy("org.scrivloom.Scrivloom.ZedEzedid", "kZSEncryptionKeyTag", raw),
              platform::KeychainStatus::Success);
    EXPECT_EQ(raw, "two");
    // Both stores log the same success line, so a replace is reported like a first store.
    EXPECT_EQ(log.containing("Stored a string with key='kZSEncryptionKeyTag', "
                             "service='org.scrivloom.Scrivloom.ZedEzedid' to keychain.")
                  .size(),
              2U);

    EXPECT_EQ(ZEDEKeychainUtil::deleteStringForKey("kZSEncryptionKeyTag"), "two");
    // The log is cleared after the delete so that only the lines of the following read are
    // checked.
    log.clear();
    EXPECT_EQ(ZEDEKeychainUtil::stringForKey("kZSEncryptionKeyTag", &status), std::nullopt);
    EXPECT_EQ(status, kZEDEKeychainItemNotFound);
    EXPECT_THAT(log.texts(), ::testing::ElementsAre(HasSubstr("WARNING: ") /* one warning */));
    EXPECT_THAT(log.texts()[0], HasSubstr("from keychain. OS Status code -25300"));
    // A second delete finds nothing and returns nullopt.
    EXPECT_EQ(ZEDEKeychainUtil::deleteStringForKey("kZSEncryptionKeyTag"), std::nullopt);
}

TEST_F(ZEDEKeychainUtilTest, TheEmptyStringRoundTripsAndClearEmptiesTheService) {
    EXPECT_TRUE(ZEDEKeychainUtil::storeString("", "empty"));
    // The empty string comes back as a present, empty value, not as nullopt.
    EXPECT_EQ(ZEDEKeychainUtil::stringForKey("empty"), "");
    EXPECT_TRUE(ZEDEKeychainUtil::storeString("x", "k", "other.service"));
    // clear removes the default service's items; the item under other.service is still found
    // afterwards.
    EXPECT_TRUE(ZEDEKeychainUtil::clear());
    EXPECT_EQ(ZEDEKeychainUtil::stringForKey("empty"), std::nullopt);
    std::int32_t status = 0;
    EXPECT_EQ(ZEDEKeychainUtil::stringForKey("k", "other.service", &status), "x");
}

TEST_F(ZEDEKeychainUtilTest, AKeychainThatCannotBeWrittenGivesFalseAndAWarning) {
    support::TempDir dir;
    // The keychain file holds text that is not a property list, so the store fails and logs one
    // warning with the key and one with the status code.
    support::writeFile(dir / "Keychain.plist", "damaged");
    platform::Keychain::setStandard(std::make_shared<platform::FileKeychain>(dir / "Keychain.plist"));
    EXPECT_FALSE(ZEDEKeychainUtil::storeString("x", "k"));
    EXPECT_EQ(log.containing("Failed to store item with key='k'").size(), 1U);
    EXPECT_EQ(log.containing("OS Status code -25291").size(), 1U);
}

}  // namespace

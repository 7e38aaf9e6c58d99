/*
 * Checks that the install id is made once as a random version-4 UUID string, written to the shared
 * user defaults under "InstallId", and read back unchanged after a relaunch. It also checks that a
 * stored value that is not a UUID is replaced and that a lower-case one comes back upper-cased.
 * The last test checks that the UUID check rejects the unhyphenated, non-hex and braced forms.
 */
#include <gtest/gtest.h>

#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Util/ZEDEInstallId.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"
#include "tests/ZedEzedid/FreshSettings.h"

namespace {

using zedezedid::ZEDEInstallId;
using zedezedid::ZEDEZedEzedidUserDefaults;

class ZEDEInstallIdTest : public ::testing::Test {
protected:
    // Resetting before and after each test stops an id held by ZEDEInstallId in one test from
    // being returned in another.
    ZEDEInstallIdTest() { ZEDEInstallId::reset(); }
    ~ZEDEInstallIdTest() override { ZEDEInstallId::reset(); }
    zedetest::FreshSettings settings;
};

TEST_F(ZEDEInstallIdTest, IsMadeOnceAndKeptOverLaunches) {
    const auto id = ZEDEInstallId::installId();
    EXPECT_TRUE(zedezedid::ZEDEIsUuidString(id));
    // Index 14 is the first character of the third group in the 8-4-4-4-12 layout, where a
    // version-4 UUID carries the digit 4.
    EXPECT_EQ(id[14], '4');
    EXPECT_EQ(ZEDEZedEzedidUserDefaults::shared().objectForKey("InstallId"), platform::PlistValue(id));
    // Dropping the held id and relaunching forces installId to read the stored value again, so
    // equality shows the id outlived the launch.
    ZEDEInstallId::reset();
    zedetest::FreshSettings::relaunch();
    EXPECT_EQ(ZEDEInstallId::installId(), id);
}

TEST_F(ZEDEInstallIdTest, AStoredValueThatIsNotAUuidIsReplaced) {
    ZEDEZedEzedidUserDefaults::shared().setObject(platform::PlistValue("not-a-uuid"), "InstallId");
    const auto id = ZEDEInstallId::installId();
    // The stored value fails the UUID check, so a new id is made and it also overwrites the stored
    // value.
    EXPECT_NE(id, "not-a-uuid");
    EXPECT_EQ(ZEDEZedEzedidUserDefaults::shared().objectForKey("InstallId"), platform::PlistValue(id));
}

TEST_F(ZEDEInstallIdTest, AStoredLowerCaseUuidIsKeptInUpperCase) {
    ZEDEZedEzedidUserDefaults::shared().setObject(
        platform::PlistValue("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), "InstallId");
    // A lower-case UUID passes the check and is returned upper-cased.
    EXPECT_EQ(ZEDEInstallId::installId(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
}

TEST(ZEDEUuid, RecognisesOnlyTheCanonicalForm) {
    EXPECT_TRUE(zedezedid::ZEDEIsUuidString(zedezedid::ZEDEMakeUuidString()));
    // Two calls give different strings, so the maker does not return a fixed value.
    EXPECT_NE(zedezedid::ZEDEMakeUuidString(), zedezedid::ZEDEMakeUuidString());
    // Each of these differs from the canonical form: empty, without hyphens, ending in a non-hex
    // character, or wrapped in braces.
    for (const char* text : {"", "0A1B2C3D4E5F4A6B8C7D9E0F1A2B3C4D", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4G",
                             "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}"}) {
        EXPECT_FALSE(zedezedid::ZEDEIsUuidString(text)) << text;
    }
}

}  // namespace

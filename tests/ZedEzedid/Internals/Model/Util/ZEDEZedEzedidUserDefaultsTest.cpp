/*
 * Checks the shared user-defaults wrapper, which stores every key under the "ZSZedEzedid" prefix
 * in the standard settings store. Writes, reads and removals go through the shared instance.
 * storedKeys and FreshSettings::standard() look at the raw store beneath it, so each test can see
 * the real stored names. The migration tests call migrateKeys with a table of new-to-old names and
 * a service name. That call moves old keys, then writes a flag key for that service, and later
 * calls for the same service leave the store alone. swapKeys moves one value between two keys.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "tests/ZedEzedid/FreshSettings.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using platform::PlistValue;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using zedezedid::ZEDEUserDefaultsMigrationTable;
using zedezedid::ZEDEUserDefaultsPrefixKey;
using zedezedid::ZEDEZedEzedidUserDefaults;

class ZEDEZedEzedidUserDefaultsTest : public zedetest::LoggerFixture {
protected:
    // A fresh settings object for each fixture; the exact key sets below only hold if the store
    // starts with no keys from other tests.
    zedetest::FreshSettings settings;
    // A reference to the process-wide shared instance, not a copy; its writes land in the same
    // store that storedKeys reads.
    ZEDEZedEzedidUserDefaults& defaults = ZEDEZedEzedidUserDefaults::shared();

    // Lists every raw key in the standard store in whatever order its dictionary gives, which is
    // why callers match with UnorderedElementsAre.
    static std::vector<std::string> storedKeys() {
        std::vector<std::string> keys;
        for (const auto& [key, value] : zedetest::FreshSettings::standard().dictionaryRepresentation()) {
            keys.push_back(key);
        }
        return keys;
    }

    // Maps each new prefixed key to its old name. A ZEDEUserDefaultsPrefixKey entry covers old
    // keys that start with that prefix and keeps the rest of the name, so
    // "ZSChannelStartTimer:Crashes" becomes "ZSZedEzedidChannelStartTimer:Crashes"; a plain string
    // names one exact old key.
    const ZEDEUserDefaultsMigrationTable table{
        {"ZSZedEzedidChannelStartTimer", ZEDEUserDefaultsPrefixKey{"ZSChannelStartTimer"}},
        {"ZSZedEzedidPastDevices", std::string("pastDevicesKey")},
        {"ZSZedEzedidInstallId", std::string("ZSInstallId")},
    };
};

// Bare names gain the prefix on the way in, so "InstallId" is stored as "ZSZedEzedidInstallId".
// Reads and removals use the same mapping, and getZedEzedidKeyFrom exposes it directly.
TEST_F(ZEDEZedEzedidUserDefaultsTest, EveryKeyIsStoredBehindThePrefix) {
    defaults.setObject(PlistValue(true), "ZedEzedidIsEnabled");
    defaults.setObject(PlistValue("abc"), "InstallId");
    EXPECT_THAT(storedKeys(), UnorderedElementsAre("ZSZedEzedidZedEzedidIsEnabled", "ZSZedEzedidInstallId"));
    EXPECT_EQ(defaults.objectForKey("InstallId"), PlistValue("abc"));
    defaults.removeObjectForKey("InstallId");
    EXPECT_FALSE(defaults.objectForKey("InstallId"));
    EXPECT_EQ(ZEDEZedEzedidUserDefaults::getZedEzedidKeyFrom("PastDevices"), "ZSZedEzedidPastDevices");
}

TEST_F(ZEDEZedEzedidUserDefaultsTest, DatesAndArchivesAreStoredAsPlistDatesAndData) {
    const platform::PlistDate when = std::chrono::sys_days(std::chrono::year(2026) / 12 / 12);
    defaults.setObject(PlistValue(when), "When");
    defaults.setObject(PlistValue(platform::PlistData{1, 2, 3}), "Archive");
    // After the relaunch, the date and the raw bytes must read back as equal values of the same
    // kinds.
    zedetest::FreshSettings::relaunch();
    EXPECT_EQ(defaults.objectForKey("When"), PlistValue(when));
    EXPECT_EQ(defaults.objectForKey("Archive"), PlistValue(platform::PlistData{1, 2, 3}));
}

TEST_F(ZEDEZedEzedidUserDefaultsTest, TheFirstLaunchMovesOldKeysOnceAndForAll) {
    auto& standard = zedetest::FreshSettings::standard();
    standard.setString("old-install", "ZSInstallId");
    standard.setInteger(12, "ZSChannelStartTimer:Analytics");
    standard.setInteger(34, "ZSChannelStartTimer:Crashes");
    standard.setString("app's own", "unrelated");
    logEverything();

    // The first call moves both the exact and the prefix-matched old keys to their new names. It
    // leaves the unrelated key alone and adds a true flag key whose name includes the service name
    // passed in.
    defaults.migrateKeys(table, "ZedEzedid");
    EXPECT_THAT(storedKeys(),
                UnorderedElementsAre("ZSZedEzedidInstallId", "ZSZedEzedidChannelStartTimer:Analytics",
                                     "ZSZedEzedidChannelStartTimer:Crashes", "unrelated",
                                     "ZSZedEzedid310ZedEzedidUserDefaultsMigratedKey"));
    EXPECT_EQ(standard.objectForKey("ZSZedEzedidInstallId"), PlistValue("old-install"));
    EXPECT_EQ(standard.objectForKey("ZSZedEzedidChannelStartTimer:Crashes"), PlistValue(34));
    EXPECT_EQ(standard.objectForKey("ZSZedEzedid310ZedEzedidUserDefaultsMigratedKey"), PlistValue(true));
    // Exactly one summary line and one line per moved key are logged.
    EXPECT_EQ(log.containing("Migrating the old NSDefaults keys to new ones.").size(), 1U);
    EXPECT_EQ(log.containing("Migrating key ZSInstallId -> ZSZedEzedidInstallId").size(), 1U);

    // A later launch leaves an old key that came back where it is.
    zedetest::FreshSettings::relaunch();
    zedetest::FreshSettings::standard().setString("again", "ZSInstallId");
    log.clear();
    // The ZedEzedid flag is already set, so this call moves nothing and logs nothing: the
    // returning old key keeps "again" and the new key keeps the first launch's value.
    defaults.migrateKeys(table, "ZedEzedid");
    EXPECT_EQ(zedetest::FreshSettings::standard().objectForKey("ZSInstallId"), PlistValue("again"));
    EXPECT_EQ(zedetest::FreshSettings::standard().objectForKey("ZSZedEzedidInstallId"),
              PlistValue("old-install"));
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(ZEDEZedEzedidUserDefaultsTest, WithoutOldKeysOnlyTheFlagIsWritten) {
    // A prefixed value written beforehand must survive a migration that finds no old keys.
    defaults.setObject(PlistValue("kept"), "PastDevices");
    // Passing "Analytics" yields a flag named for Analytics, even though the table is the same one
    // used for ZedEzedid.
    defaults.migrateKeys(table, "Analytics");
    EXPECT_THAT(storedKeys(), UnorderedElementsAre("ZSZedEzedidPastDevices",
                                                   "ZSZedEzedid310AnalyticsUserDefaultsMigratedKey"));
    EXPECT_EQ(defaults.objectForKey("PastDevices"), PlistValue("kept"));
}

TEST_F(ZEDEZedEzedidUserDefaultsTest, EachServiceMigratesOnItsOwn) {
    auto& standard = zedetest::FreshSettings::standard();
    // This records only the ZedEzedid flag. The Crashes call below still runs because its own flag
    // is absent, and it moves its one old key.
    defaults.migrateKeys({}, "ZedEzedid");
    standard.setString("x", "kZSCrashesIsEnabledKey");
    defaults.migrateKeys({{"ZSZedEzedidCrashesIsEnabled", std::string("kZSCrashesIsEnabledKey")}}, "Crashes");
    EXPECT_EQ(standard.objectForKey("ZSZedEzedidCrashesIsEnabled"), PlistValue("x"));
    EXPECT_FALSE(standard.objectForKey("kZSCrashesIsEnabledKey"));
}

TEST_F(ZEDEZedEzedidUserDefaultsTest, SwappingOverwritesTheNewKeyAndIgnoresAMissingValue) {
    auto& standard = zedetest::FreshSettings::standard();
    standard.setString("new", "ZSZedEzedidInstallId");
    // With no value given, swapKeys leaves the new key as it was.
    defaults.swapKeys("ZSInstallId", "ZSZedEzedidInstallId", std::nullopt);
    EXPECT_EQ(standard.objectForKey("ZSZedEzedidInstallId"), PlistValue("new"));
    standard.setString("old", "ZSInstallId");
    // Given the old key's value, swapKeys overwrites the new key and removes the old one.
    defaults.swapKeys("ZSInstallId", "ZSZedEzedidInstallId", standard.objectForKey("ZSInstallId"));
    EXPECT_EQ(standard.objectForKey("ZSZedEzedidInstallId"), PlistValue("old"));
    EXPECT_FALSE(standard.objectForKey("ZSInstallId"));
}

}  // namespace

/*
 * Pins the settings layer to the keys and value kinds that users' settings files and the shipped
 * defaults already hold. storedNames pairs each setting factory with its stored key. The
 * SettingsFile fixture writes a property-list file, resets the shared store so it reloads from
 * that file, and reads back what the store flushes. Tests cover reading every key, the value kind
 * each type writes, how typed getters convert stored values, observers, and a separately given
 * store. Each fixture test begins and ends with the file removed and the store reset, so tests
 * share no values.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Application/Commands/Settings.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

namespace settings = scrivloom::settings;
using platform::PlistDict;
using platform::PlistValue;

// Every setting with the key under which users' settings files already hold
// it. The keys are spelled out here on purpose: they are the file's format.
struct StoredName {
    // This is a factory rather than a Setting, so each setting is made only when a test calls it,
    // after that test has set up the store.
    std::function<scrivloom::Setting()> setting;
    const char* key;
};

const std::vector<StoredName>& storedNames() {
    // Built once on first use and kept for the whole run; the key test and the shipped-defaults
    // test both walk it.
    static const std::vector<StoredName> names = {
        {[] { return settings::commandRunCount("Trim"); }, "command_run_Trim"},
        {[] { return settings::trimCharacters(); }, "defaultTrimChars"},
        {[] { return settings::leadingTrimCharacters(); }, "defaultLeadingTrimChars"},
        {[] { return settings::trailingTrimCharacters(); }, "defaultTrailingTrimChars"},
        {[] { return settings::prependText(); }, "defaultPrependText"},
        {[] { return settings::appendText(); }, "defaultAppendText"},
        {[] { return settings::keepText(); }, "defaultKeepText"},
        {[] { return settings::wrapLength(); }, "defaultWrapLength"},
        {[] { return settings::codeCommentWrapLength(); }, "defaultCodeCommentWrapLength"},
        {[] { return settings::numberLinesFromZero(); }, "numberLinesFromZero"},
        {[] { return settings::shellCommand(); }, "defaultShellCommand"},
        {[] { return settings::shellCommandTimeout(); }, "shellCommandTimeout"},
        {[] { return settings::scriptTimeLimit(); }, "scriptTimeLimit"},
        {[] { return settings::customFilePath(); }, "customFilePath"},
        {[] { return settings::userSyncEnabled(); }, "userSyncEnabled"},
        {[] { return settings::syncFolderPath(); }, "syncFolderPath"},
        {[] { return settings::lastKnownTextRecordDate(); }, "lastKnownTextRecordDate"},
        {[] { return settings::lastKnownTextRecordChangeTag(); }, "lastKnownTextRecordChangeTag"},
        {[] { return settings::lastKnownTextRecordChangeCounter(); }, "lastKnownTextRecordChangeCounter"},
        {[] { return settings::lastKnownTextRecordDigest(); }, "lastKnownTextRecordDigest"},
        {[] { return settings::pulledTextDigests(); }, "pulledTextDigests"},
        {[] { return settings::lastKnownTextBeforeNoteMadeAfresh(); }, "lastKnownTextBeforeNoteMadeAfresh"},
        {[] { return settings::textChangedSinceUpload(); }, "textChangedSinceUpload"},
        {[] { return settings::keptTextsNotTold(); }, "keptTextsNotTold"},
        {[] { return settings::doesNotWrapLines(); }, "doesNotWrapLines"},
        {[] { return settings::showsLineNumbers(); }, "showsLineNumbers"},
        {[] { return settings::showsInvisibleCharacters(); }, "showsInvisibleCharacters"},
        {[] { return settings::linkMode(); }, "linkMode"},
        {[] { return settings::baseFontSize(); }, "baseFontSize"},
        {[] { return settings::floatWindow(); }, "FloatWindow"},
        {[] { return settings::hideSideBar(); }, "hideSideBar"},
        {[] { return settings::toolbarConfiguration("main"); }, "ToolbarConfiguration main"},
        {[] { return settings::defaultAction(); }, "defaultAction"},
        {[] { return settings::disableSoundEffects(); }, "disableSoundEffects"},
        {[] { return settings::showOnActivate(); }, "showOnActivate"},
        {[] { return settings::hideOnDeactivate(); }, "hideOnDeactivate"},
        {[] { return settings::color(); }, "color"},
        {[] { return settings::appIconIndex(); }, "appIconIndex"},
        {[] { return settings::offerThirdPartyServices(); }, "offerThirdPartyServices"},
        {[] { return settings::showShortcut(); }, "kShowShortcut"},
        {[] { return settings::takeScreenshotShortcut(); }, "kTakeScreenshot"},
        {[] { return settings::transformClipboardShortcut(); }, "kTransformClipboard"},
        {[] { return settings::launchCount(); }, "kLaunchCount"},
        {[] { return settings::firstLaunchNoticeURL(); }, "firstLaunchNoticeURL"},
        {[] { return settings::updateFeedURL(); }, "updateFeedURL"},
        {[] { return settings::telemetryIngestionURL(); }, "telemetryIngestionURL"},
        {[] { return settings::telemetryDevOzederiroURL(); }, "telemetryDevOzederiroURL"},
        {[] { return settings::ocrLanguage(); }, "ocrLanguage"},
        {[] { return settings::audioLanguage(); }, "audioLanguage"},
        {[] { return settings::useVisualOCR(); }, "useVisualOCR"},
        {[] { return settings::showTranscriptionTimestamps(); }, "showTranscriptionTimestamps"},
        {[] { return settings::timestampGroupingInterval(); }, "timestampGroupingInterval"},
        {[] { return settings::queryItemChoices(); }, "queryItemChoices"},
        {[] { return settings::chromeDevToolsPort(); }, "chromeDevToolsPort"},
        {[] { return settings::chromeDevToolsPortUnanswered(); }, "chromeDevToolsPortUnanswered"},
        {[] { return settings::braveDevToolsPort(); }, "braveDevToolsPort"},
        {[] { return settings::braveDevToolsPortUnanswered(); }, "braveDevToolsPortUnanswered"},
        {[] { return settings::parleyKey(); }, "parleyKey"},
        {[] { return settings::parleyHost(); }, "parleyHost"},
    };
    return names;
}

// Plays a start of the application on a settings file written beforehand,
// and leaves the shared store empty again for the next test.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    // The shared store's own file. Its path comes from the store, so the tests write exactly where
    // the store reads.
    static std::filesystem::path file() { return platform::UserDefaults::standard().file(); }
    // Order matters here: the folder is created and the file written before the store is reset, so
    // the fresh store loads these contents.
    static void startOn(const PlistDict& contents) {
        std::filesystem::create_directories(file().parent_path());
        ASSERT_TRUE(platform::PropertyList::writeFileAtomically(file(), PlistValue(contents)));
        platform::UserDefaults::resetStandard();
    }
    static PlistDict written() {
        // Flushes first, so values still held in memory reach the file before it is read,
        // including ones set with setSavingLater. A missing file, or one whose top is not a
        // dictionary, reads as an empty dictionary.
        platform::UserDefaults::standard().flush();
        const auto read = platform::PropertyList::readFile(file());
        const PlistDict* dict = read ? read->get<PlistDict>() : nullptr;
        return dict != nullptr ? *dict : PlistDict{};
    }

private:
    // Removes the file before resetting the store, so the fresh store starts with no values.
    static void clear() {
        std::filesystem::remove(file());
        platform::UserDefaults::resetStandard();
    }
};

TEST_F(SettingsFile, EverySettingReadsTheValueAFileOfTodayHoldsUnderItsKey) {
    PlistDict contents;
    // Each key gets its own integer, so a setting that read a neighbour's key would see a
    // different number.
    std::int64_t distinct = 1;
    for (const auto& name : storedNames()) {
        contents.emplace(name.key, PlistValue(distinct++));
    }
    startOn(contents);
    std::set<std::string> seen;
    for (const auto& name : storedNames()) {
        const scrivloom::Setting setting = name.setting();
        // insert's second member is false for a repeated key, which catches two settings sharing
        // one key.
        EXPECT_TRUE(seen.insert(setting.key()).second) << name.key << " is the key of two settings";
        // object() gives the raw stored value, so the integer must come back whatever type the
        // setting's getter has.
        EXPECT_EQ(setting.object(), contents.at(name.key)) << name.key;
    }
}

TEST_F(SettingsFile, EachTypeWritesTheKindOfValueTodaysReadersExpect) {
    settings::doesNotWrapLines().set(true);
    settings::defaultAction().set(2);
    settings::baseFontSize().set(18.5);
    settings::color().set("dark");
    // This value is saved later, but written() flushes, so it still appears in the file. Its key
    // is the prefix followed by the command name, with the space kept.
    settings::commandRunCount("Sort Lines").setSavingLater(7);
    settings::queryItemChoices().set(PlistValue(PlistDict{{"comp_utm", PlistValue(true)}}));

    const PlistDict file = written();
    EXPECT_EQ(file.at("doesNotWrapLines"), PlistValue(true));
    EXPECT_EQ(file.at("defaultAction"), PlistValue(std::int64_t{2}));
    EXPECT_EQ(file.at("baseFontSize"), PlistValue(18.5));
    EXPECT_EQ(file.at("color"), PlistValue(std::string("dark")));
    EXPECT_EQ(file.at("command_run_Sort Lines"), PlistValue(std::int64_t{7}));
    EXPECT_EQ(file.at("queryItemChoices"), PlistValue(PlistDict{{"comp_utm", PlistValue(true)}}));

    settings::color().remove();
    // Removing a setting deletes its key from the file.
    EXPECT_FALSE(written().contains("color"));
}

TEST_F(SettingsFile, ASettingReadsLikeTheTypedGetterOfItsType) {
    // Each key holds a kind other than its getter's: integer 1 reads as true, true reads as 1,
    // integer 72 as the string "72", and the string "14" as 14.0. Keys left out read as no value
    // for a string and as false for a flag.
    startOn({{"showsLineNumbers", PlistValue(std::int64_t{1})},
             {"numberLinesFromZero", PlistValue(true)},
             {"defaultWrapLength", PlistValue(std::int64_t{72})},
             {"baseFontSize", PlistValue(std::string("14"))}});
    EXPECT_TRUE(settings::showsLineNumbers().get());
    EXPECT_EQ(settings::numberLinesFromZero().get(), 1);
    EXPECT_EQ(settings::wrapLength().get(), std::optional<std::string>("72"));
    EXPECT_EQ(settings::baseFontSize().get(), 14.0);
    EXPECT_FALSE(settings::keepText().get().has_value());
    EXPECT_FALSE(settings::hideSideBar().get());
}

TEST_F(SettingsFile, ASettingKeptAcrossAFreshStartReachesTheNewStore) {
    // This setting is made before startOn resets the shared store, yet it reads the new store's
    // value. So a Setting must reach the store when it is read, not keep the store it was made
    // with.
    const auto setting = settings::keepText();
    startOn({{"defaultKeepText", PlistValue(std::string("after"))}});
    EXPECT_EQ(setting.get(), std::optional<std::string>("after"));
}

TEST_F(SettingsFile, ObserversHearChangesWhicheverWayTheyAreMade) {
    int heard = 0;
    // The token is kept until the test ends. The count expects one call for set, one for a direct
    // removeObject on the store, and none for a change to another key.
    const auto token = settings::showShortcut().observe([&heard] { ++heard; });
    settings::showShortcut().set(PlistValue(std::string("ctrl+alt+s")));
    platform::UserDefaults::standard().removeObject("kShowShortcut");
    settings::takeScreenshotShortcut().set(PlistValue(std::string("ctrl+alt+c")));
    EXPECT_EQ(heard, 2);
}

TEST_F(SettingsFile, AGivenStoreKeepsTheNoteSettingsApartFromTheSharedOne) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path path = folder.filePath(QStringLiteral("Defaults.plist")).toStdString();
    {
        // own lives only in this block, which ends before reread opens the same file; the test
        // relies on the values being in the file by then.
        platform::UserDefaults own(path);
        settings::syncFolderPath(own).set("/tmp/sync");
        settings::textChangedSinceUpload(own).set(true);
        // While own is alive, the shared store must see neither value.
        EXPECT_FALSE(settings::syncFolderPath().get().has_value());
        EXPECT_FALSE(settings::textChangedSinceUpload().get());
    }
    platform::UserDefaults reread(path);
    EXPECT_EQ(settings::syncFolderPath(reread).get(), std::optional<std::string>("/tmp/sync"));
    EXPECT_TRUE(settings::textChangedSinceUpload(reread).get());
}

// What the application registers at launch must stay reachable through a
// setting, or a shipped default would no longer mean anything.
TEST(ShippedDefaults, EveryRegisteredKeyHasASetting) {
    // SCRIVLOOM_RESOURCES_DIR is a macro naming the resources folder. The test stops at once if
    // the file is missing or its top is not a dictionary.
    const auto read =
        platform::PropertyList::readFile(std::filesystem::path(SCRIVLOOM_RESOURCES_DIR) / "Defaults.plist");
    const PlistDict* registered = read ? read->get<PlistDict>() : nullptr;
    ASSERT_NE(registered, nullptr);
    std::set<std::string> keys;
    for (const auto& name : storedNames()) {
        // Collects the keys the settings actually use, not the spelled-out keys in storedNames.
        keys.insert(name.setting().key());
    }
    for (const auto& [key, value] : *registered) {
        EXPECT_TRUE(keys.contains(key)) << key;
    }
}

}  // namespace

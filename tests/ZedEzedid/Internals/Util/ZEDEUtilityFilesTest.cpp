/*
 * Exercises ZEDEUtility's file helpers, which resolve relative path components against one private
 * folder under the isolated home's application data, then create, load, list and delete items
 * there, logging a line on each failure. Also checks validateProperties, which trims a property
 * tree to the limits of an event or page. Both fixtures turn on verbose logging so that failure
 * and warning lines reach the captured log. The files fixture also removes the "test" subtree
 * afterwards, so leftovers from one test cannot satisfy or block the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/UserFolders.h"

namespace {

using namespace zedezedid;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Copies the characters of text into a Data byte buffer for writing and comparing file contents.
Data bytes(const std::string& text) {
    return Data(text.begin(), text.end());
}

class ZEDEUtilityFilesTest : public zedetest::LoggerFixture {
protected:
    ZEDEUtilityFilesTest() { logEverything(); }
    // Runs after every test, including failed ones; the result is ignored because a test may never
    // have made the folder.
    ~ZEDEUtilityFilesTest() override { ZEDEUtility::deleteItemForPathComponent("test"); }
};

TEST_F(ZEDEUtilityFilesTest, TheFolderIsPrivateAndBelowTheApplicationData) {
    const auto folder = ZEDEUtility::zedEzedidDirectoryURL();
    EXPECT_EQ(folder,
              support::isolatedHome() / "data" / "org.scrivloom.Scrivloom" / "org.scrivloom.ZedEzedid");
    // Only the owner may read, write and enter the folder.
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(ZEDEUtility::fullURLForPathComponent("a/b"), folder / "a/b");
    EXPECT_EQ(ZEDEUtility::fullURLForPathComponent(std::nullopt), std::nullopt);
    EXPECT_TRUE(ZEDEUtility::disableBackupForDirectoryURL(folder));
}

TEST_F(ZEDEUtilityFilesTest, CreatingAFileKeepsAnExistingOneUnlessForced) {
    // Both write modes must behave alike; deleting test/deep at the end of each pass makes the
    // second pass start without the file.
    for (const bool atomically : {false, true}) {
        const auto path =
            ZEDEUtility::createFileAtPathComponent("test/deep/file", bytes("first"), atomically, false);
        ASSERT_TRUE(path);
        EXPECT_EQ(fs::status(*path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        // Without force, a second call still returns the path, but the file keeps its first
        // contents, as the load below shows.
        EXPECT_EQ(
            ZEDEUtility::createFileAtPathComponent("test/deep/file", bytes("second"), atomically, false),
            path);
        EXPECT_EQ(ZEDEUtility::loadDataForPathComponent("test/deep/file"), bytes("first"));
        // With force set and no data, the file is overwritten with zero bytes.
        EXPECT_EQ(ZEDEUtility::createFileAtPathComponent("test/deep/file", std::nullopt, atomically, true),
                  path);
        EXPECT_EQ(ZEDEUtility::loadDataForPathComponent("test/deep/file"), Data());
        EXPECT_TRUE(ZEDEUtility::deleteItemForPathComponent("test/deep"));
    }
    EXPECT_EQ(ZEDEUtility::createFileAtPathComponent(std::nullopt, bytes("x"), false, true), std::nullopt);
}

// A directory standing at the path blocks the write; the call returns nothing and logs exactly one
// error line.
TEST_F(ZEDEUtilityFilesTest, AFileThatCannotBeWrittenGivesNothingAndAnError) {
    ASSERT_TRUE(ZEDEUtility::createDirectoryForPathComponent("test/taken"));
    EXPECT_EQ(ZEDEUtility::createFileAtPathComponent("test/taken", bytes("x"), false, true), std::nullopt);
    EXPECT_EQ(log.containing("Couldn't create new file at path ").size(), 1U);
}

TEST_F(ZEDEUtilityFilesTest, ListsLoadsAndDeletes) {
    ZEDEUtility::createFileAtPathComponent("test/list/a", bytes("a"), true, true);
    ZEDEUtility::createFileAtPathComponent("test/list/b", bytes("b"), true, true);
    // Listing gives full paths in no set order, hence the sort before checking the first name.
    auto items = ZEDEUtility::contentsOfDirectory("test/list");
    ASSERT_TRUE(items);
    std::sort(items->begin(), items->end());
    EXPECT_EQ(items->size(), 2U);
    EXPECT_EQ(items->front().filename(), "a");
    EXPECT_TRUE(ZEDEUtility::fileExistsForPathComponent("test/list/a"));
    EXPECT_TRUE(ZEDEUtility::deleteItemForPathComponent("test/list/a"));
    EXPECT_FALSE(ZEDEUtility::fileExistsForPathComponent("test/list/a"));
    EXPECT_EQ(ZEDEUtility::loadDataForPathComponent("test/list/a"), std::nullopt);

    log.clear();
    // Deleting what is already gone returns false and logs a single debug-level line.
    EXPECT_FALSE(ZEDEUtility::deleteItemForPathComponent("test/list/a"));
    EXPECT_THAT(log.texts(), ::testing::ElementsAre(HasSubstr("DEBUG: ")));
    EXPECT_EQ(ZEDEUtility::contentsOfDirectory("test/missing"), std::nullopt);
    // An empty component is refused like a missing folder; both refusals log the same message, so
    // two lines are counted.
    EXPECT_EQ(ZEDEUtility::contentsOfDirectory(""), std::nullopt);
    EXPECT_EQ(log.containing("Couldn't get files in the directory").size(), 2U);
}

TEST_F(ZEDEUtilityFilesTest, AFolderThatCannotBeMadeGivesNothing) {
    ZEDEUtility::createFileAtPathComponent("test/plain", bytes("x"), false, true);
    // A plain file at test/plain cannot serve as a parent folder, so making a directory under it
    // fails and logs once.
    EXPECT_EQ(ZEDEUtility::createDirectoryForPathComponent("test/plain/sub"), std::nullopt);
    EXPECT_EQ(log.containing("Couldn't create directory at ").size(), 1U);
    EXPECT_FALSE(ZEDEUtility::createDirectoryAtURL(std::nullopt));
}

class ZEDEPropertyValidationTest : public zedetest::LoggerFixture {
protected:
    ZEDEPropertyValidationTest() { logEverything(); }
};

// Twenty-five keys are cut to twenty with one warning, while exactly twenty pass without any log
// line, so the limit is inclusive.
TEST_F(ZEDEPropertyValidationTest, KeepsTwentyAndWarnsOnce) {
    ZEDEPropertyTree many = ZEDEPropertyTree::object();
    for (int i = 0; i < 25; ++i) {
        many["k" + std::to_string(100 + i)] = "v";
    }
    EXPECT_EQ(ZEDEUtility::validateProperties(many, "Click", "Event").size(), 20U);
    EXPECT_EQ(log.containing("Event 'Click' : properties cannot contain more than 20 items. Skipping other "
                             "properties.")
                  .size(),
              1U);
    log.clear();
    ZEDEPropertyTree twenty = ZEDEPropertyTree::object();
    for (int i = 0; i < 20; ++i) {
        twenty["k" + std::to_string(100 + i)] = "v";
    }
    EXPECT_EQ(ZEDEUtility::validateProperties(twenty, "Click", "Event").size(), 20U);
    EXPECT_TRUE(log.texts().empty());
}

// The 130-unit key and 200-unit value are each cut to 125. The numeric value is dropped without a
// line naming it, and the empty key is skipped with a warning. The value warning counts twice
// because the astral value is cut too: 124 units plus a two-unit character would make 126, so the
// cut stops at 124.
TEST_F(ZEDEPropertyValidationTest, CutsLongKeysAndValuesAndDropsOthers) {
    const std::string longKey(130, 'k');
    const std::string longValue(200, 'v');
    // 124 ASCII units and then a character outside the basic plane: the cut
    // stops before it instead of splitting it.
    const std::string astral = std::string(124, 'a') + "\xf0\x9f\x98\x80" + "tail";
    ZEDEPropertyTree input = {{longKey, longValue}, {"number", 5}, {"", "empty"}, {"astral", astral}};
    const auto valid = ZEDEUtility::validateProperties(input, "Page", "Page");
    EXPECT_EQ(valid.size(), 2U);
    EXPECT_EQ(valid.at(std::string(125, 'k')), std::string(125, 'v'));
    EXPECT_EQ(valid.at("astral"), std::string(124, 'a'));
    EXPECT_EQ(log.containing("property key length cannot be longer than 125 characters. Property key will be "
                             "truncated.")
                  .size(),
              1U);
    EXPECT_EQ(log.containing("property value cannot be longer than 125 characters. Property value will be "
                             "truncated.")
                  .size(),
              2U);
    EXPECT_EQ(
        log.containing("Page 'Page' : a property key cannot be null or empty. Property will be skipped.")
            .size(),
        1U);
    EXPECT_TRUE(log.containing("number").empty());
    // An absent tree gives an empty result.
    EXPECT_TRUE(ZEDEUtility::validateProperties(std::nullopt, "x", "Event").empty());
}

}  // namespace

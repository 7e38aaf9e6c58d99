/*
 * Checks the custom links file. parse reads alternating pattern and template lines into Linker
 * rules and also returns a normalized text to write back. fileURL makes the file empty with mode
 * 0600 in the application support folder when it is missing. load parses the file, rewrites it and
 * replaces the global customLinkRules. The fixture deletes the file before and after each test and
 * clears the global rules, so every test starts from a missing file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Application/Editor/CustomLinks.h"
#include "Platform/Foundation/Paths.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using scrivloom::customLinkRules;
using scrivloom::CustomLinks;
using Linker = CustomLinks::Linker;

// Returns only the permission bits; if stat fails, the zeroed struct makes it return 0.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(CustomLinksParse, PairsLinesAndRewritesTheFile) {
    struct Case {
        const char* name;
        QString text;
        std::vector<Linker> rules;
        QString rewritten;
    };
    // Blank and whitespace-only lines are dropped, while other lines keep their spaces. A pattern
    // left without a template is kept in the rewrite but gives no rule. An invalid regex gets "
    // REGEX IS INVALID!" added and consumes its template, so the later pairs stay aligned. Every
    // Unicode line break splits, a leading byte-order mark is removed, and the rewrite always ends
    // each line with LF.
    const Case cases[] = {
        {"empty file", "", {}, ""},
        {"a pattern without a template", "JIRA-\\d+", {}, "JIRA-\\d+\n"},
        {"one pair",
         "(\\w+)-(\\d+)\nhttps://t/{{1}}/{{2}}",
         {{"(\\w+)-(\\d+)", "https://t/{{1}}/{{2}}"}},
         "(\\w+)-(\\d+)\nhttps://t/{{1}}/{{2}}\n"},
        {"blank lines inside a pair disappear", "a\n\n \t\nb\n\n", {{"a", "b"}}, "a\nb\n"},
        {"lines are not trimmed", " a \n\tb ", {{" a ", "\tb "}}, " a \n\tb \n"},
        {"a bad pattern takes its template and the next pairs keep their places",
         "([\nT\nok\nU\nlast\nV",
         {{"ok", "U"}, {"last", "V"}},
         "([ REGEX IS INVALID!\nT\nok\nU\nlast\nV\n"},
        {"a marked pattern is not marked again", "([ REGEX IS INVALID!\nT", {}, "([ REGEX IS INVALID!\nT\n"},
        {"CR LF ends are read as the same lines and written as LF",
         "a\r\nb\r\nc\r\nd\r\n",
         {{"a", "b"}, {"c", "d"}},
         "a\nb\nc\nd\n"},
        {"every newline character splits",
         QStringLiteral("a\u2028b\u0085c\u2029d\u000Be\u000Cf"),
         {{"a", "b"}, {"c", "d"}, {"e", "f"}},
         "a\nb\nc\nd\ne\nf\n"},
        {"an unclosed group", "(abc\nT\nx\nY", {{"x", "Y"}}, "(abc REGEX IS INVALID!\nT\nx\nY\n"},
        {"a byte-order mark at the start is not part of the first pattern",
         QStringLiteral("\uFEFF(\\w+)-(\\d+)\nT"),
         {{"(\\w+)-(\\d+)", "T"}},
         "(\\w+)-(\\d+)\nT\n"},
        {"a byte-order mark on a line of its own leaves the pairs aligned",
         QStringLiteral("\uFEFF\r\na\r\nb"),
         {{"a", "b"}},
         "a\nb\n"},
    };
    for (const Case& c : cases) {
        const CustomLinks::Parsed parsed = CustomLinks::parse(c.text);
        EXPECT_EQ(parsed.rules, c.rules) << c.name;
        EXPECT_EQ(parsed.rewritten, c.rewritten) << c.name;
    }
}

class CustomLinksFile : public ::testing::Test {
protected:
    void SetUp() override { fs::remove(file()); }
    void TearDown() override {
        fs::remove(file());
        customLinkRules.clear();
    }
    static fs::path file() {
        return fs::path(platform::FileManager::applicationSupportDirectory()) / "CustomLinks.txt";
    }
};

// A single call both reports the path and creates the missing file; a second call on an existing
// file leaves its bytes unchanged.
TEST_F(CustomLinksFile, TheFileIsCreatedEmptyWhenMissingAndLeftAloneWhenPresent) {
    EXPECT_EQ(fs::path(CustomLinks::fileURL()), file());
    ASSERT_TRUE(fs::exists(file()));
    EXPECT_EQ(fs::file_size(file()), 0u);
    EXPECT_EQ(modeOf(file()), 0600u);

    support::writeFile(file(), "kept\nas is");
    CustomLinks::fileURL();
    EXPECT_EQ(support::readFile(file()), "kept\nas is");
}

// The folder is moved aside and restored before the expectation is checked, so a failing check
// never leaves the real folder missing.
TEST_F(CustomLinksFile, TheFileComesBackWhenTheApplicationFolderWasDeleted) {
    const fs::path folder = platform::FileManager::applicationSupportDirectory();
    const fs::path aside = folder.parent_path() / "aside-while-testing";
    fs::rename(folder, aside);
    CustomLinks::fileURL();
    const bool recreated = fs::exists(file());
    fs::remove_all(folder);
    fs::rename(aside, folder);
    EXPECT_TRUE(recreated);
}

// The first load marks the bad pattern and drops the CRLF and blank lines. The second load finds
// the marker already present, so it leaves the file byte for byte the same and produces the same
// rules.
TEST_F(CustomLinksFile, ABadPatternIsMarkedOnceAcrossTwoLoads) {
    support::writeFile(file(),
                       "([unclosed\nhttps://never/{{0}}\r\n\r\n(\\w+)-(\\d+)\nhttps://t/{{1}}?n={{2}}");
    CustomLinks::load();
    const std::string once =
        "([unclosed REGEX IS INVALID!\nhttps://never/{{0}}\n(\\w+)-(\\d+)\nhttps://t/{{1}}?n={{2}}\n";
    EXPECT_EQ(support::readFile(file()), once);
    const std::vector<Linker> expected{{"(\\w+)-(\\d+)", "https://t/{{1}}?n={{2}}"}};
    EXPECT_EQ(customLinkRules, expected);
    EXPECT_EQ(modeOf(file()), 0600u);

    CustomLinks::load();
    EXPECT_EQ(support::readFile(file()), once);
    EXPECT_EQ(customLinkRules, expected);
}

TEST_F(CustomLinksFile, EachLoadReplacesTheRulesAndAFileThatIsNotTextGivesNoneAndIsLeftAlone) {
    support::writeFile(file(), "a\nb");
    CustomLinks::load();
    ASSERT_EQ(customLinkRules.size(), 1u);

    // The length is given explicitly so the string keeps every byte, including those that don't
    // form valid text.
    const std::string notText("\xFF\xFF\xFE not text \xC3", 15);
    support::writeFile(file(), notText);
    CustomLinks::load();
    EXPECT_TRUE(customLinkRules.empty());
    EXPECT_EQ(support::readFile(file()), notText);

    fs::remove(file());
    CustomLinks::load();
    EXPECT_TRUE(customLinkRules.empty());
    EXPECT_TRUE(fs::exists(file()));
    EXPECT_EQ(fs::file_size(file()), 0u);
}

}  // namespace

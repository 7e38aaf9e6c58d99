/*
 * Tests how language tags map to the recognition engine's codes, and how installed data files in a
 * folder are listed back as tags.
 */
#include <gtest/gtest.h>

#include "Platform/Vision/RecognitionLanguages.h"
#include "tests/support/TempDir.h"

namespace {

TEST(RecognitionLanguages, TagsBecomeEngineCodes) {
    const struct {
        const char* tag;
        const char* code;
    } cases[] = {
        {"en-US", "eng"},       {"en-GB", "eng"},       {"de-DE", "deu"},
        {"zh-Hans", "chi_sim"}, {"zh-Hant", "chi_tra"}, {"fra", "fra"},  // engine codes pass through
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::recognitionEngineLanguage(c.tag), c.code) << c.tag;
    }
}

TEST(RecognitionLanguages, ListsInstalledLanguagesAsTags) {
    support::TempDir folder;
    // Of these files only those ending in .traineddata count, and osd is left out. An unknown code
    // such as xyz is listed unchanged, and the list comes back sorted.
    for (const char* name : {"eng.traineddata", "deu.traineddata", "osd.traineddata", "xyz.traineddata",
                             "README", "eng.user-words"}) {
        support::writeFile(folder / name, "data");
    }
    EXPECT_EQ(platform::supportedRecognitionLanguages(folder.path()),
              (std::vector<std::string>{"de-DE", "en-US", "xyz"}));
    // A folder that does not exist gives an empty list rather than a failure.
    EXPECT_TRUE(platform::supportedRecognitionLanguages(folder / "missing").empty());
}

TEST(RecognitionLanguages, TheInstalledEnglishDataIsListed) {
    // Uses the default data folder, so this passes only where English data is installed.
    const std::vector<std::string> installed = platform::supportedRecognitionLanguages();
    EXPECT_NE(std::find(installed.begin(), installed.end(), "en-US"), installed.end());
}

}  // namespace

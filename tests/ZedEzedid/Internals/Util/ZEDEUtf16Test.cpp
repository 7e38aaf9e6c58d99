/*
 * Checks the UTF-8 helpers. ZEDEUtf16Length counts UTF-16 units. ZEDEIsValidUtf8 rejects
 * surrogates, overlong forms, code points past the last, and cut-short or stray bytes.
 * ZEDEReplaceInvalidUtf8 turns each byte of such a sequence into its own replacement character,
 * and ZEDETruncateUtf16 cuts to a unit budget without splitting a character.
 */
#include <gtest/gtest.h>

#include <string>

#include "ZedEzedid/Internals/Util/ZEDEUtf16.h"

namespace {

using namespace zedezedid;

const std::string kReplacement = "\xEF\xBF\xBD";

// Gives n copies of the replacement character, for building expected repaired text.
std::string replacements(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        text += kReplacement;
    }
    return text;
}

TEST(ZEDEUtf16, CountsUnitsAndRepairsWhatIsNotWellFormed) {
    const struct {
        const char* what;
        std::string text;
        std::size_t units;
        bool valid;
        std::string repaired;
    } rows[] = {
        {"ASCII", "abc", 3, true, "abc"},
        {"two bytes", "\xC3\xA9", 1, true, "\xC3\xA9"},
        {"three bytes", "\xE2\x82\xAC", 1, true, "\xE2\x82\xAC"},
        {"outside the basic plane", "\xF0\x9F\x98\x80", 2, true, "\xF0\x9F\x98\x80"},
        {"last before the surrogates", "\xED\x9F\xBF", 1, true, "\xED\x9F\xBF"},
        {"first after the surrogates", "\xEE\x80\x80", 1, true, "\xEE\x80\x80"},
        {"last code point", "\xF4\x8F\xBF\xBF", 2, true, "\xF4\x8F\xBF\xBF"},
        {"lone high surrogate", "a\xED\xA0\x80", 4, false, "a" + replacements(3)},
        {"lone low surrogate", "\xED\xB0\x80z", 4, false, replacements(3) + "z"},
        {"surrogate pair written as two", "\xED\xA0\xBD\xED\xB8\x80", 6, false, replacements(6)},
        {"overlong slash", "\xC0\xAF", 2, false, replacements(2)},
        {"overlong three bytes", "\xE0\x80\xAF", 3, false, replacements(3)},
        {"past the last code point", "\xF4\x90\x80\x80", 4, false, replacements(4)},
        {"cut short", "\xE2\x82", 2, false, replacements(2)},
        {"stray continuation", "a\x80", 2, false, "a" + kReplacement},
    };
    for (const auto& row : rows) {
        // Each byte of an ill-formed sequence counts as one unit; for example, "a" plus a lone
        // three-byte surrogate gives 1 + 3 = 4, while a valid four-byte sequence counts as the two
        // units of a surrogate pair.
        EXPECT_EQ(ZEDEUtf16Length(row.text), row.units) << row.what;
        EXPECT_EQ(ZEDEIsValidUtf8(row.text), row.valid) << row.what;
        EXPECT_EQ(ZEDEReplaceInvalidUtf8(row.text), row.repaired) << row.what;
        // Whatever the input, the repaired text must itself be valid.
        EXPECT_TRUE(ZEDEIsValidUtf8(ZEDEReplaceInvalidUtf8(row.text))) << row.what;
    }
}

TEST(ZEDEUtf16, TruncationKeepsCharactersWhole) {
    const std::string emoji = "\xF0\x9F\x98\x80";
    const struct {
        std::string text;
        std::size_t units;
        std::string kept;
    } rows[] = {
        {"a" + emoji, 1, "a"},
        {"a" + emoji, 2, "a"},
        {"a" + emoji, 3, "a" + emoji},
        {"", 5, ""},
    };
    for (const auto& row : rows) {
        // With 1 or 2 units the four-byte character, which needs two units after the a, does not
        // fit and is dropped whole; 3 units keeps it; an empty text stays empty under any budget.
        EXPECT_EQ(ZEDETruncateUtf16(row.text, row.units), row.kept) << row.units;
    }
}

}  // namespace

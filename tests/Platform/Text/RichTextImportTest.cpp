#include <gtest/gtest.h>

#include <QStandardPaths>

#include "Platform/Text/RichTextImport.h"

namespace {

// Word processors write every character outside the code page as \uN
// followed by fallback characters for readers without Unicode (as many as
// the group's \ucN says, one when it says nothing). The converter must give
// the character once and drop exactly its fallbacks: nothing of the text
// after them.
TEST(RichTextImport, UnicodeCharactersKeepTheTextAfterTheirFallbacks) {
    if (QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty()) {
        GTEST_SKIP() << "the converter is not installed";
    }
    const struct {
        const char* name;
        QByteArray rtf;
        QString expected;
    } rows[] = {
        {"question mark fallback", R"({\rtf1\ansi caf\u233?s au lait \u8364? 5})",
         QStringLiteral("caf\u00e9s au lait \u20ac 5")},
        {"space before the fallback", R"({\rtf1\ansi caf\u233 ?s})", QStringLiteral("caf\u00e9s")},
        {"hex fallback", R"({\rtf1\ansi caf\u233\'e9s})", QStringLiteral("caf\u00e9s")},
        {"two in a row", R"({\rtf1\ansi a\u8364?\u8364?b})", QStringLiteral("a\u20ac\u20acb")},
        {"no fallback", R"({\rtf1\ansi\uc0 caf\u233 s})", QStringLiteral("caf\u00e9s")},
        {"two fallbacks", R"({\rtf1\ansi\uc2 caf\u233??s})", QStringLiteral("caf\u00e9s")},
        {"fallback count ends with its group", R"({\rtf1\ansi{\uc2 x\u233??y}z\u233?w})",
         QStringLiteral("x\u00e9yz\u00e9w")},
        {"negative number", R"({\rtf1\ansi x\u-3913?y})", QStringLiteral("x\uf0b7y")},
        {"surrogate pair", R"({\rtf1\ansi a\u-10179?\u-8704?b})", QStringLiteral("a\U0001F600b")},
        {"fallback cut short by a group end", R"({\rtf1\ansi {\uc3 a\u233?}b})", QStringLiteral("a\u00e9b")},
        {"escaped backslash and braces stay text", R"({\rtf1\ansi a\\u233 \{b\}})",
         QStringLiteral("a\\u233 {b}")},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(platform::plainTextOfRtf(row.rtf), std::optional<QString>(row.expected)) << row.name;
    }
}

}  // namespace

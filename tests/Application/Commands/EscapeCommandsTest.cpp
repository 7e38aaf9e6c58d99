#include <gtest/gtest.h>

#include "Application/Commands/EscapeCommands.h"
#include "tests/support/CommandRunner.h"

namespace {

using namespace scrivloom;

struct Row {
    QString input;
    QString expected;
};

TEST(EscapeString, EscapesBackslashesFirstThenBothQuotes) {
    const Row rows[] = {
        {QStringLiteral("\\\"'"), QStringLiteral("\\\\\\\"\\'")},
        {QStringLiteral("say \"hi\""), QStringLiteral("say \\\"hi\\\"")},
        {QStringLiteral("it's"), QStringLiteral("it\\'s")},
        {QStringLiteral("C:\\dir\\n"), QStringLiteral("C:\\\\dir\\\\n")},
        {QStringLiteral("plain ünïcode"), QStringLiteral("plain ünïcode")},
        {QString(), QString()},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(escapingString(row.input), row.expected) << row.input.toStdString();
    }
    // The six characters: two backslashes, backslash and quote, backslash and apostrophe.
    EXPECT_EQ(escapingString(QStringLiteral("\\\"'")).size(), 6);
}

TEST(StripSlashes, KeepsEscapedBackslashesAndDropsEveryOtherBackslash) {
    const Row rows[] = {
        {QStringLiteral("\\\\\\"), QStringLiteral("\\")},
        {QStringLiteral("\\\\\\\\"), QStringLiteral("\\\\")},
        {QStringLiteral("it\\'s \\\"x\\\""), QStringLiteral("it's \"x\"")},
        {QStringLiteral("\\n\\t"), QStringLiteral("nt")},
        {QStringLiteral("trailing\\"), QStringLiteral("trailing")},
        {QStringLiteral("no slashes"), QStringLiteral("no slashes")},
        {QString(), QString()},
        // Text that looks like an internal marker is ordinary text.
        {QStringLiteral("<<<<XAXAXAXAXA>>>>>"), QStringLiteral("<<<<XAXAXAXAXA>>>>>")},
        {QStringLiteral("a\\\\<<<<XAXAXAXAXA>>>>>"), QStringLiteral("a\\<<<<XAXAXAXAXA>>>>>")},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(strippingSlashes(row.input), row.expected) << row.input.toStdString();
    }
}

TEST(StripSlashes, ReversesEscapeString) {
    for (const QString& text :
         {QStringLiteral("\\\"'"), QStringLiteral("a\\\\b\\'c\"d"), QStringLiteral("\\\\\\"),
          QStringLiteral("<<<<XAXAXAXAXA>>>>> \\ \" '"), QStringLiteral("🎉 \\🎉"), QString()}) {
        EXPECT_EQ(strippingSlashes(escapingString(text)), text) << text.toStdString();
    }
}

TEST(EscapeCommands, CompleteAtOnceWithTheirTitles) {
    support::resetCommandState();
    ZEscapeString escape;
    EXPECT_EQ(escape.name(), QStringLiteral("Escape String"));
    escape.text = QStringLiteral("a\"b");
    support::PendingRun escaping(escape);
    EXPECT_EQ(escaping.result().calls, 1);
    const auto escaped = escaping.wait();
    EXPECT_EQ(escaped.calls, 1);
    EXPECT_TRUE(escaped.success);
    EXPECT_EQ(escaped.text, QStringLiteral("a\\\"b"));

    ZStripSlashes strip;
    EXPECT_EQ(strip.name(), QStringLiteral("Strip Slashes"));
    strip.text = *escaped.text;
    support::PendingRun stripping(strip);
    EXPECT_EQ(stripping.result().calls, 1);
    const auto stripped = stripping.wait();
    EXPECT_EQ(stripped.calls, 1);
    EXPECT_TRUE(stripped.success);
    EXPECT_EQ(stripped.text, QStringLiteral("a\"b"));
}

}  // namespace

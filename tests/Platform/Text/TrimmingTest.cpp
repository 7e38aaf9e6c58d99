/*
 * Tests trimmingCharacters with sets built from listed characters, from a code-point range and
 * from named sets. The cases show that only runs at the ends are removed, that scalars past the
 * basic plane match as whole surrogate pairs while a lone surrogate is its own scalar, and that
 * TrimmedEnds picks the end. With no end given, both ends are trimmed.
 */
#include <gtest/gtest.h>

#include "Platform/Text/Trimming.h"

namespace {

using platform::CharacterSet;
using platform::trimmingCharacters;

TEST(Trimming, RemovesMembersFromBothEndsOnly) {
    struct Case {
        QString text;
        QString members;
        QString expected;
    };
    // First case traced: "#*" goes from the front and "#" from the back, and the inner "*#" stays
    // because trimming stops at 'a' and 'b'.
    const Case cases[] = {
        {QStringLiteral("#*a*#b#"), QStringLiteral("*#"), QStringLiteral("a*#b")},
        {QStringLiteral("xxxx"), QStringLiteral("x"), QString()},
        {QStringLiteral("abc"), QString(), QStringLiteral("abc")},
        {QString(), QStringLiteral("x"), QString()},
        // Scalars outside the basic plane are trimmed whole, never half.
        {QStringLiteral("🎉a🎉🎉"), QStringLiteral("🎉"), QStringLiteral("a")},
        {QStringLiteral("🎉a🎊"), QStringLiteral("🎊"), QStringLiteral("🎉a")},
        {QStringLiteral("𝄞"), QStringLiteral("𝄞"), QString()},
    };
    for (const Case& c : cases) {
        // On failure, the message names the text and the set's members.
        EXPECT_EQ(trimmingCharacters(c.text, CharacterSet::fromCharacters(c.members)), c.expected)
            << c.text.toStdString() << " / " << c.members.toStdString();
    }
}

TEST(Trimming, OnlyTheChosenEndIsTrimmed) {
    const auto set = CharacterSet::fromCharacters(QStringLiteral("-🎉"));
    const QString text = QStringLiteral("-🎉a-b🎉-");
    // Leading removes '-' and the two-unit 🎉, stopping at 'a'; the 🎉 and '-' at the back stay.
    EXPECT_EQ(trimmingCharacters(text, set, platform::TrimmedEnds::Leading), QStringLiteral("a-b🎉-"));
    EXPECT_EQ(trimmingCharacters(text, set, platform::TrimmedEnds::Trailing), QStringLiteral("-🎉a-b"));
    EXPECT_EQ(trimmingCharacters(text, set, platform::TrimmedEnds::Both), QStringLiteral("a-b"));
    // A text made only of members trims to empty from either single end.
    EXPECT_EQ(trimmingCharacters(QStringLiteral("--"), set, platform::TrimmedEnds::Leading), QString());
    EXPECT_EQ(trimmingCharacters(QStringLiteral("--"), set, platform::TrimmedEnds::Trailing), QString());
}

TEST(Trimming, LoneSurrogatesCountAsThemselves) {
    // 0xD83C is a high surrogate with no low half after it, here placed at both ends around 'a'.
    const QString high(QChar(0xD83C));
    const QString text = high + QStringLiteral("a") + high;
    // The range D800 to DBFF holds every high surrogate, so each lone half at either end counts as
    // a member and is trimmed.
    EXPECT_EQ(trimmingCharacters(text, CharacterSet::fromRange(0xD800, 0xDBFF)), QStringLiteral("a"));
    // A set holding the scalar of a pair does not take a lone half of it.
    EXPECT_EQ(trimmingCharacters(text, CharacterSet::fromCharacters(QStringLiteral("🎉"))), text);
}

TEST(Trimming, NamedSetsWork) {
    // U+3000 and the space are trimmed from the front, but the trailing newline is not in this
    // set, so trimming at the back stops there and " \n" remains.
    EXPECT_EQ(trimmingCharacters(QStringLiteral("\u3000 x \n"), CharacterSet::whitespaces()),
              QStringLiteral("x \n"));
    EXPECT_EQ(trimmingCharacters(QStringLiteral("12ab34"), CharacterSet::decimalDigits()),
              QStringLiteral("ab"));
}

}  // namespace

#include <gtest/gtest.h>

#include <QStringList>

#include "Platform/Text/LineViews.h"
#include "Platform/Text/Lines.h"

namespace {

QStringList copied(const std::vector<QStringView>& views) {
    QStringList lines;
    for (const QStringView view : views) {
        lines.append(view.toString());
    }
    return lines;
}

class LineViews : public ::testing::TestWithParam<QString> {};

// The views must split exactly where the copying split does.
TEST_P(LineViews, SplitLikeSplitAtNewlines) {
    const QString& text = GetParam();
    const std::vector<QStringView> views = platform::lineViews(text);
    EXPECT_EQ(copied(views), platform::splitAtNewlines(text));
    for (const QStringView view : views) {
        EXPECT_TRUE(view.isEmpty() ||
                    (view.data() >= text.data() && view.data() + view.size() <= text.data() + text.size()));
    }
}

TEST_P(LineViews, JoinLikeJoinLines) {
    const QString& text = GetParam();
    EXPECT_EQ(platform::joinLineViews(platform::lineViews(text)),
              platform::joinLines(platform::splitAtNewlines(text)));
}

INSTANTIATE_TEST_SUITE_P(Texts, LineViews,
                         ::testing::Values(QString(), QStringLiteral("one"), QStringLiteral("a\nb"),
                                           QStringLiteral("a\r\nb\r\n"), QStringLiteral("\n\n"),
                                           QStringLiteral("a\u000Bb\u000Cc\u0085d\u2028e\u2029f"),
                                           QStringLiteral("\U0001F600\n\u00e9")));

TEST(JoinLineViews, NoLinesJoinToNothing) {
    EXPECT_EQ(platform::joinLineViews({}), QString());
    EXPECT_EQ(platform::joinLineViews({u"a", u"", u"b"}), QStringLiteral("a\n\nb"));
}

}  // namespace

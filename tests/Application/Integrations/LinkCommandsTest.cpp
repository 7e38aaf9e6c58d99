/*
 * Checks the command that opens every link found in a text. It runs ZOpenAllURLs through the
 * shared command runner against a RecordingDesktop, which records opened URLs and alerts instead
 * of acting on them. Web links, mailto addresses and bare host names become https or mailto URLs
 * in text order. File, ftp, javascript and smb links are dropped. Eleven links ask the user first,
 * while ten open straight away.
 */
#include <gtest/gtest.h>

#include "Application/Integrations/LinkCommands.h"
#include "tests/Application/Integrations/WebTestDoubles.h"
#include "tests/support/CommandRunner.h"

namespace scrivloom {
namespace {

// Renders each URL fully encoded, so comparing with expected strings also catches differences in
// escaping.
std::vector<QString> texts(const std::vector<QUrl>& urls) {
    std::vector<QString> result;
    for (const QUrl& url : urls) {
        result.push_back(url.toString(QUrl::FullyEncoded));
    }
    return result;
}

class LinkCommandsTest : public ::testing::Test {
protected:
    // Clears the shared command state before each test, so counts and results from an earlier run
    // cannot leak in.
    void SetUp() override { support::resetCommandState(); }

    support::CommandResult openAll(const QString& text) {
        ZOpenAllURLs command;
        command.text = text;
        return support::runCommand(command);
    }

    // Opened URLs and shown alerts land here, and alerts->answer picks the button index that the
    // recorded alert returns.
    webtest::RecordingDesktop desktop;
};

TEST_F(LinkCommandsTest, OnlyWebAndMailLinksAreOpenedAndAFileLinkIsNot) {
    const auto result = openAll(QStringLiteral(
        "See https://example.com/a?b=c and file:///etc/passwd, ftp://files.example.org/x,\n"
        "write to mailto:me@example.org or you@example.net, or visit www.example.org and qt.io."));

    // The command runs once, succeeds and hands back no text, so nothing replaces the input.
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, std::nullopt);
    EXPECT_EQ(texts(desktop.workspace.opened),
              (std::vector<QString>{
                  QStringLiteral("https://example.com/a?b=c"), QStringLiteral("mailto:me@example.org"),
                  QStringLiteral("mailto:you@example.net"), QStringLiteral("https://www.example.org"),
                  QStringLiteral("https://qt.io")}));
    EXPECT_TRUE(desktop.alerts->shown.empty());
}

TEST_F(LinkCommandsTest, PunctuationAroundALinkAndOtherSchemesAreLeftOut) {
    EXPECT_EQ(texts(linksToOpen(QStringLiteral("(see example.com/a). HTTPS://Example.COM/Path"))),
              (std::vector<QString>{QStringLiteral("https://example.com/a"),
                                    QStringLiteral("https://example.com/Path")}));
    EXPECT_TRUE(
        linksToOpen(QStringLiteral("javascript://x%0Aalert(1) smb://host/share file:///home")).empty());
}

TEST_F(LinkCommandsTest, MoreThanTenLinksAreOpenedOnlyWhenTheUserAgrees) {
    QString text;
    for (int i = 1; i <= 11; ++i) {
        text += QStringLiteral("https://example.com/%1\n").arg(i);
    }
    // Answer 1 is the second button, Cancel, so nothing opens; answer 0 further down chooses Open.
    desktop.alerts->answer = 1;
    EXPECT_TRUE(openAll(text).success);
    ASSERT_EQ(desktop.alerts->shown.size(), 1u);
    EXPECT_EQ(desktop.alerts->shown[0].messageText, QStringLiteral("Open 11 addresses?"));
    EXPECT_EQ(desktop.alerts->shown[0].buttons,
              (QStringList{QStringLiteral("Open"), QStringLiteral("Cancel")}));
    EXPECT_TRUE(desktop.workspace.opened.empty());

    desktop.alerts->answer = 0;
    openAll(text);
    ASSERT_EQ(desktop.workspace.opened.size(), 11u);
    EXPECT_EQ(desktop.workspace.opened.front(), QUrl(QStringLiteral("https://example.com/1")));
    EXPECT_EQ(desktop.workspace.opened.back(), QUrl(QStringLiteral("https://example.com/11")));
}

TEST_F(LinkCommandsTest, TenLinksOpenWithoutAsking) {
    QString text;
    for (int i = 1; i <= 10; ++i) {
        // Bare host names separated by spaces, ten of them, which is the most that opens without
        // an alert.
        text += QStringLiteral("example.com/%1 ").arg(i);
    }
    openAll(text);
    EXPECT_TRUE(desktop.alerts->shown.empty());
    EXPECT_EQ(desktop.workspace.opened.size(), 10u);
}

}  // namespace
}  // namespace scrivloom

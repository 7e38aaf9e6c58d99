#include <gtest/gtest.h>

#include <QLoggingCategory>

#include "Application/Shell/Diagnostics.h"
#include "tests/support/CapturedLog.h"

namespace {

TEST(Diagnostics, TheApplicationsCategoriesShowOnlyWarningsUnlessAskedFor) {
    EXPECT_FALSE(scrivloom::lcTelemetry().isInfoEnabled());
    EXPECT_FALSE(scrivloom::lcTelemetry().isDebugEnabled());
    EXPECT_TRUE(scrivloom::lcTelemetry().isWarningEnabled());

    const support::CapturedLog log(QStringLiteral("scrivloom.*.info=true"));
    EXPECT_TRUE(scrivloom::lcTelemetry().isInfoEnabled());
}

TEST(Diagnostics, TheWebEnginesBannerIsSilencedAndOtherRulesStillHold) {
    scrivloom::quietLibraryMessages();
    scrivloom::quietLibraryMessages();
    const support::CapturedLog log(QStringLiteral("scrivloom.telemetry.info=true"));
    QLoggingCategory banner("qt.webenginecontext");

    EXPECT_FALSE(banner.isInfoEnabled());
    EXPECT_TRUE(banner.isCriticalEnabled());
    EXPECT_TRUE(scrivloom::lcTelemetry().isInfoEnabled());
}

// The toolkit's own warnings ("This plugin does not support ...", "Unable to
// detect a web browser ...") would otherwise reach the person's terminal;
// its critical messages and the application's warnings still do.
TEST(Diagnostics, TheLibrariesWarningsAreQuietAndTheirCriticalMessagesAreNot) {
    scrivloom::quietLibraryMessages();
    QLoggingCategory platformPlugin("qt.qpa.plugin");
    QLoggingCategory library("somelibrary");

    for (const QLoggingCategory* category :
         {&platformPlugin, &library, QLoggingCategory::defaultCategory()}) {
        EXPECT_FALSE(category->isWarningEnabled()) << category->categoryName();
        EXPECT_FALSE(category->isDebugEnabled()) << category->categoryName();
        EXPECT_TRUE(category->isCriticalEnabled()) << category->categoryName();
    }
    EXPECT_TRUE(scrivloom::lcLaunch().isWarningEnabled());
    EXPECT_TRUE(scrivloom::lcServices().isWarningEnabled());
}

// The web engine's own log goes straight to the terminal: an error of its
// GPU channel now and then while a page is shown. It keeps to fatal
// messages, unless the person's flags choose a level or turn the log on.
TEST(Diagnostics, TheWebEnginesOwnLogKeepsToFatalMessagesUnlessThePersonChoseOtherwise) {
    const struct {
        const char* flags;
        std::optional<QByteArray> expected;
    } rows[] = {
        {"", "--log-level=3"},
        {"  ", "--log-level=3"},
        {"--no-sandbox", "--no-sandbox --log-level=3"},
        {" --disable-gpu  --lang=de ", "--disable-gpu  --lang=de --log-level=3"},
        {"--log-level=0", std::nullopt},
        {"--no-sandbox\t--log-level=1", std::nullopt},
        {"--enable-logging", std::nullopt},
        {"--enable-logging=stderr --v=1", std::nullopt},
        {"--enable-logging-of-nothing", "--enable-logging-of-nothing --log-level=3"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(scrivloom::quietWebEngineFlags(row.flags), row.expected) << "flags \"" << row.flags << "\"";
    }
}

}  // namespace

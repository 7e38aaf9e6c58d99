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

}  // namespace

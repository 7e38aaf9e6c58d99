#include <gtest/gtest.h>

#include <QLoggingCategory>

#include "Application/Shell/Diagnostics.h"
#include "tests/Application/Shell/CapturedLog.h"

namespace {

TEST(Diagnostics, TheApplicationsCategoriesShowOnlyWarningsUnlessAskedFor) {
    EXPECT_FALSE(scrivloom::lcTelemetry().isInfoEnabled());
    EXPECT_FALSE(scrivloom::lcTelemetry().isDebugEnabled());
    EXPECT_TRUE(scrivloom::lcTelemetry().isWarningEnabled());

    const shelltest::CapturedLog log(QStringLiteral("scrivloom.*.info=true"));
    EXPECT_TRUE(scrivloom::lcTelemetry().isInfoEnabled());
}

TEST(Diagnostics, TheWebEnginesBannerIsSilencedAndOtherRulesStillHold) {
    scrivloom::quietLibraryBanners();
    scrivloom::quietLibraryBanners();
    const shelltest::CapturedLog log(QStringLiteral("scrivloom.telemetry.info=true"));
    QLoggingCategory banner("qt.webenginecontext");

    EXPECT_FALSE(banner.isInfoEnabled());
    EXPECT_TRUE(banner.isWarningEnabled());
    EXPECT_TRUE(scrivloom::lcTelemetry().isInfoEnabled());
}

}  // namespace

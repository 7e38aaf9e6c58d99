/*
 * Tests the registry of named string styles: a style registered again under the same name replaces
 * the old one, lookups are case-sensitive, a handler is called for names that are not registered,
 * and the default XML styler keeps using one particular shared registry. RecordedNames swaps in a
 * handler that records names for one scope. The shared registry is global, so tests that change it
 * put the previous one back before asserting.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Damask/NamedStyles.h"
#include "Damask/XMLBuilder.h"
#include "Damask/XMLStyleRule.h"
#include "DamaskTestSupport.h"
#include "tests/support/CapturedLog.h"

namespace damask {
namespace {

using namespace damask::testing;

// Records the names the unregistered-style handler is told, for one scope.
class RecordedNames {
public:
    RecordedNames() : previous_(NamedStyles::unregisteredStyleHandler()) {
        // The lambda captures this, so a RecordedNames must stay where it was built for as long as
        // its handler is in force.
        NamedStyles::setUnregisteredStyleHandler([this](const QString& name) { names << name; });
    }
    ~RecordedNames() { NamedStyles::setUnregisteredStyleHandler(previous_); }
    QStringList names;

private:
    NamedStyles::Handler previous_;
};

TEST(NamedStyles, RegisteringTwiceKeepsTheSecondStyle) {
    NamedStyles registry({});
    registry.addStyle(StringStyle{Part::color(kRed)}, "Title");
    registry.addStyle(StringStyle{Part::color(kBlue)}, "Title");
    EXPECT_EQ(registry.styles.size(), 1u);
    // styles is keyed by name, so the second addStyle replaces the first entry and adds no new
    // one.
    EXPECT_EQ(registry.styleNamed("Title")->color, kBlue);
}

TEST(NamedStyles, NamesAreCaseSensitiveAndMissingOnesAreReported) {
    RecordedNames recorded;
    NamedStyles registry({{"Title", StringStyle{Part::color(kRed)}}});
    EXPECT_EQ(registry.styleNamed("title"), std::nullopt);
    EXPECT_EQ(registry.styleNamed(""), std::nullopt);
    EXPECT_TRUE(registry.styleNamed("Title"));
    // Only failed lookups reach the handler, in call order; the successful lookup of "Title"
    // records nothing.
    EXPECT_EQ(recorded.names, (QStringList{"title", ""}));
}

TEST(NamedStyles, TheInitialHandlerLogsOneLine) {
    NamedStyles registry({});
    const support::CapturedLog log(QStringLiteral("scrivloom.damask.info=true"));
    EXPECT_EQ(registry.styleNamed(""), std::nullopt);
    EXPECT_EQ(registry.styleNamed("x"), std::nullopt);
    // The empty name still produces a line, which ends in the space after the message.
    EXPECT_EQ(log.lines(),
              (QStringList{QStringLiteral("scrivloom.damask: Requesting unregistered style "),
                           QStringLiteral("scrivloom.damask: Requesting unregistered style x")}));
}

TEST(NamedStyles, DefaultStylerSeesStylesAddedToTheRegistryItCaptured) {
    const auto styler = defaultXMLStyler();
    // The styler took this same registry when it was made, so a style added to the registry
    // afterwards is still found.
    const std::shared_ptr<NamedStyles> captured = NamedStyles::shared();
    captured->addStyle(StringStyle{Part::color(kRed)}, "late");
    const XMLParseResult found = composedOfXML("<late>x</late>", std::nullopt, styler);
    ASSERT_TRUE(found.attributedString);
    EXPECT_EQ(*platform::findAttribute(found.attributedString->attributes(0),
                                       platform::attribute::kForegroundColor),
              platform::AttributeValue(kRed));
    // Removing the style leaves the global registry as it was for later tests.
    captured->styles.erase("late");

    auto replacement = std::make_shared<NamedStyles>(
        std::map<QString, StringStyle>{{"other", StringStyle{Part::color(kBlue)}}});
    // Swapping the shared registry does not reach the styler, which still looks in the captured
    // one. It misses "other", reports the name and adds no attributes.
    NamedStyles::setShared(replacement);
    RecordedNames recorded;
    const XMLParseResult missed = composedOfXML("<other>x</other>", std::nullopt, styler);
    // The registry is restored before the assertions, so a failing ASSERT cannot leave the
    // replacement in place.
    NamedStyles::setShared(captured);
    ASSERT_TRUE(missed.attributedString);
    EXPECT_TRUE(missed.attributedString->attributes(0).empty());
    EXPECT_EQ(recorded.names, QStringList{"other"});
}

TEST(NamedStylesDeathTest, RegistryAssignedBeforeTheDefaultStylerIsMadeIsTheOneItUses) {
    // A fresh process, so the default styler is made inside the test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            NamedStyles::setShared(std::make_shared<NamedStyles>(
                std::map<QString, StringStyle>{{"early", StringStyle{Part::color(kGreen)}}}));
            const XMLParseResult result = composedOfXML("<early>x</early>", std::nullopt, nullptr);
            const bool green = result.attributedString &&
                               platform::findAttribute(result.attributedString->attributes(0),
                                                       platform::attribute::kForegroundColor) &&
                               *platform::findAttribute(result.attributedString->attributes(0),
                                                        platform::attribute::kForegroundColor) ==
                                   platform::AttributeValue(kGreen);
            std::exit(green ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace damask

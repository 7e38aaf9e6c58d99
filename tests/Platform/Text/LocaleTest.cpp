/*
 * Checks that setCurrentLocale changes what currentLocale reports, and that a NumberFormatter
 * built without a locale afterwards follows it: "de_DE" and then "en_US" swap the group and
 * decimal separators of 1234.5.
 */
#include <gtest/gtest.h>

#include "Platform/Text/Locale.h"
#include "Platform/Text/NumberFormatter.h"

namespace {

TEST(Locale, PinnedLocaleIsCurrentAndUsedByFormatters) {
    const std::string before = platform::currentLocale();
    EXPECT_FALSE(before.empty());
    platform::setCurrentLocale("de_DE");
    EXPECT_EQ(platform::currentLocale(), "de_DE");
    EXPECT_EQ(platform::NumberFormatter(platform::NumberFormatter::Style::Decimal).format(1234.5),
              QStringLiteral("1.234,5"));
    platform::setCurrentLocale("en_US");
    EXPECT_EQ(platform::currentLocale(), "en_US");
    EXPECT_EQ(platform::NumberFormatter(platform::NumberFormatter::Style::Decimal).format(1234.5),
              QStringLiteral("1,234.5"));
}

}  // namespace

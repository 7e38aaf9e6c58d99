/*
 * Checks that decimalSeparator follows setCurrentLocale for four locales, including Arabic's own
 * separator character, and restores the locale read at the start so later tests see it unchanged.
 */
#include <gtest/gtest.h>

#include "Platform/Text/Locale.h"
#include "Platform/Text/NumberSymbols.h"

namespace {

TEST(NumberSymbols, DecimalSeparatorFollowsTheCurrentLocale) {
    const std::string previous = platform::currentLocale();
    const std::pair<const char*, QString> cases[] = {
        {"en_US", QStringLiteral(".")},
        {"de_DE", QStringLiteral(",")},
        {"fr_FR", QStringLiteral(",")},
        {"ar_EG", QStringLiteral("\u066B")},
    };
    for (const auto& [locale, separator] : cases) {
        platform::setCurrentLocale(locale);
        EXPECT_EQ(platform::decimalSeparator(), separator) << locale;
    }
    platform::setCurrentLocale(previous);
}

}  // namespace

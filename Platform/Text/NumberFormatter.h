#pragma once

#include <unicode/uversion.h>

#include <QString>
#include <QStringView>
#include <optional>
#include <string>

U_NAMESPACE_BEGIN
class NumberFormat;
U_NAMESPACE_END

namespace platform {

// Number formatting and parsing in a locale (ICU), the way the platform's
// number formatter does it.
class NumberFormatter {
public:
    enum class Style { None, Decimal, Currency, Percent, Scientific, SpellOut, Ordinal };

    explicit NumberFormatter(Style style = Style::None, std::string locale = {});  // {} = current

    Style style() const { return style_; }
    void setStyle(Style style) { style_ = style; }
    void setMinimumIntegerDigits(int digits) { minimumIntegerDigits_ = digits; }
    void setMinimumFractionDigits(int digits) { minimumFractionDigits_ = digits; }
    void setMaximumFractionDigits(int digits) { maximumFractionDigits_ = digits; }
    void setUsesGroupingSeparator(bool uses) { usesGrouping_ = uses; }

    // Nothing when the formatter cannot format (an unknown locale, say).
    std::optional<QString> format(double value) const;
    // The whole text must be one number in this style; nothing otherwise.
    std::optional<double> parse(QStringView text) const;

private:
    // The ICU formatter for the current settings, or null when none can be made.
    const icu::NumberFormat* icuFormat() const;

    Style style_;
    std::string locale_;
    int minimumIntegerDigits_ = -1;
    int minimumFractionDigits_ = -1;
    int maximumFractionDigits_ = -1;
    std::optional<bool> usesGrouping_;
};

}  // namespace platform

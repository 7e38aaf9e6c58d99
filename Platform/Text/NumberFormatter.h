#pragma once

#include <unicode/uversion.h>

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <string>

U_NAMESPACE_BEGIN
class NumberFormat;
class Formattable;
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
    // The same for a whole number, formatted from its exact value: a double
    // holds whole numbers exactly only up to 2^53.
    std::optional<QString> formatInteger(std::int64_t value) const;
    // The whole text must be one number in this style; nothing otherwise.
    std::optional<double> parse(QStringView text) const;
    // The whole text must be one whole number in this style ("12.00" counts)
    // that 64 signed bits hold, read exactly; nothing otherwise.
    std::optional<std::int64_t> parseInteger(QStringView text) const;

private:
    // The ICU formatter for the current settings, or null when none can be made.
    const icu::NumberFormat* icuFormat() const;
    // Parses the whole text into `number`; false when it is not one number.
    bool parseWhole(QStringView text, icu::Formattable& number) const;

    Style style_;
    std::string locale_;
    int minimumIntegerDigits_ = -1;
    int minimumFractionDigits_ = -1;
    int maximumFractionDigits_ = -1;
    std::optional<bool> usesGrouping_;
};

}  // namespace platform

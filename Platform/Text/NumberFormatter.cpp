#include "Platform/Text/NumberFormatter.h"

#include <unicode/numfmt.h>
#include <unicode/rbnf.h>

#include <map>
#include <memory>

#include "Platform/Text/IcuText.h"

namespace platform {

namespace {

std::unique_ptr<icu::NumberFormat> createFormat(NumberFormatter::Style style, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format;
    switch (style) {
        case NumberFormatter::Style::None:
        case NumberFormatter::Style::Decimal:
            format.reset(icu::NumberFormat::createInstance(locale, UNUM_DECIMAL, status));
            break;
        case NumberFormatter::Style::Currency:
            format.reset(icu::NumberFormat::createInstance(locale, UNUM_CURRENCY, status));
            break;
        case NumberFormatter::Style::Percent:
            format.reset(icu::NumberFormat::createInstance(locale, UNUM_PERCENT, status));
            break;
        case NumberFormatter::Style::Scientific:
            format.reset(icu::NumberFormat::createInstance(locale, UNUM_SCIENTIFIC, status));
            break;
        case NumberFormatter::Style::SpellOut:
            format = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, locale, status);
            break;
        case NumberFormatter::Style::Ordinal:
            format = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_ORDINAL, locale, status);
            break;
    }
    if (U_FAILURE(status)) {
        return nullptr;
    }
    if (style == NumberFormatter::Style::None) {
        // Plain numbers: no grouping and whole numbers when formatting, while
        // parsing still reads a fraction.
        format->setGroupingUsed(false);
        format->setMaximumFractionDigits(0);
    }
    return format;
}

struct FormatKey {
    NumberFormatter::Style style;
    std::string locale;
    int minimumIntegerDigits;
    int minimumFractionDigits;
    int maximumFractionDigits;
    int grouping;  // -1 unset, else 0 or 1
    auto operator<=>(const FormatKey&) const = default;
};

// Making an ICU formatter loads locale data and costs far more than using one,
// and commands parse line after line; so each thread keeps the formatters it
// made, keyed by everything that configures them. Per-thread copies need no
// lock, since ICU formatters are not safe to share while being configured.
const icu::NumberFormat* sharedFormat(const FormatKey& key) {
    thread_local std::map<FormatKey, std::unique_ptr<icu::NumberFormat>> formats;
    if (auto found = formats.find(key); found != formats.end()) {
        return found->second.get();
    }
    const icu::Locale locale(key.locale.c_str());
    if (locale.isBogus()) {
        return nullptr;
    }
    auto format = createFormat(key.style, locale);
    if (!format) {
        return nullptr;
    }
    if (key.minimumIntegerDigits >= 0) {
        format->setMinimumIntegerDigits(key.minimumIntegerDigits);
    }
    if (key.minimumFractionDigits >= 0) {
        format->setMinimumFractionDigits(key.minimumFractionDigits);
    }
    if (key.maximumFractionDigits >= 0) {
        format->setMaximumFractionDigits(key.maximumFractionDigits);
    }
    if (key.grouping >= 0) {
        format->setGroupingUsed(key.grouping == 1);
    }
    constexpr std::size_t kMaximumCached = 64;
    if (formats.size() >= kMaximumCached) {
        formats.clear();
    }
    return formats.emplace(key, std::move(format)).first->second.get();
}

}  // namespace

NumberFormatter::NumberFormatter(Style style, std::string locale)
    : style_(style), locale_(std::move(locale)) {}

const icu::NumberFormat* NumberFormatter::icuFormat() const {
    // The current locale is looked up on every call, so pinning another one
    // later is seen by formatters made before.
    return sharedFormat({style_, locale_.empty() ? std::string(icu::Locale::getDefault().getName()) : locale_,
                         minimumIntegerDigits_, minimumFractionDigits_, maximumFractionDigits_,
                         usesGrouping_ ? int(*usesGrouping_) : -1});
}

std::optional<QString> NumberFormatter::format(double value) const {
    const icu::NumberFormat* format = icuFormat();
    if (!format) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString formatted;
    icu::FieldPosition position;
    format->format(value, formatted, position, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return toQString(formatted);
}

std::optional<double> NumberFormatter::parse(QStringView text) const {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const icu::NumberFormat* format = icuFormat();
    if (!format) {
        return std::nullopt;
    }
    const icu::UnicodeString input = aliasing(text);
    icu::Formattable number;
    icu::ParsePosition position(0);
    format->parse(input, number, position);
    // ICU stops at the first character it cannot read; anything left over
    // means the text was not one number.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const double value = number.getDouble(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace platform

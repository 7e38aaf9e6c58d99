#include "Platform/Text/NumberFormatter.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>
#include <unicode/rbnf.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>

#include <map>
#include <memory>
#include <optional>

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
struct FormatCache {
    std::map<FormatKey, std::unique_ptr<icu::NumberFormat>> formats;
    // For the cached formats that parse digits: the scalars that every text
    // they parse holds one of (see mayBeNumber).
    std::map<const icu::NumberFormat*, icu::UnicodeSet> numberScalars;
};

FormatCache& formatCache() {
    thread_local FormatCache cache;
    return cache;
}

const icu::NumberFormat* sharedFormat(const FormatKey& key) {
    auto& formats = formatCache().formats;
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
        formatCache().numberScalars.clear();
        formats.clear();
    }
    return formats.emplace(key, std::move(format)).first->second.get();
}

// A decimal, currency, percent or scientific number needs a digit (a decimal
// digit of any script, or one of the locale's own digits) unless it is the
// locale's infinity or not-a-number symbol, matched in any case. Nothing for
// formats without digits, such as spelled-out numbers.
std::optional<icu::UnicodeSet> scalarsOfEveryNumber(const icu::NumberFormat& format) {
    const auto* decimal = dynamic_cast<const icu::DecimalFormat*>(&format);
    const icu::DecimalFormatSymbols* symbols = decimal ? decimal->getDecimalFormatSymbols() : nullptr;
    if (!symbols) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet scalars;
    scalars.applyIntPropertyValue(UCHAR_GENERAL_CATEGORY_MASK, U_GC_ND_MASK, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    for (const auto symbol :
         {icu::DecimalFormatSymbols::kZeroDigitSymbol, icu::DecimalFormatSymbols::kOneDigitSymbol,
          icu::DecimalFormatSymbols::kTwoDigitSymbol, icu::DecimalFormatSymbols::kThreeDigitSymbol,
          icu::DecimalFormatSymbols::kFourDigitSymbol, icu::DecimalFormatSymbols::kFiveDigitSymbol,
          icu::DecimalFormatSymbols::kSixDigitSymbol, icu::DecimalFormatSymbols::kSevenDigitSymbol,
          icu::DecimalFormatSymbols::kEightDigitSymbol, icu::DecimalFormatSymbols::kNineDigitSymbol,
          icu::DecimalFormatSymbols::kInfinitySymbol, icu::DecimalFormatSymbols::kNaNSymbol}) {
        scalars.addAll(symbols->getConstSymbol(symbol));
    }
    scalars.closeOver(USET_CASE_INSENSITIVE);
    scalars.freeze();
    return scalars;
}

// False only when a parse by `format` provably fails on `text` because it
// holds none of the scalars every number has. Most words are no number, and
// this spares them the full parse.
bool mayBeNumber(QStringView text, const icu::NumberFormat& format) {
    auto& cache = formatCache().numberScalars;
    auto found = cache.find(&format);
    if (found == cache.end()) {
        std::optional<icu::UnicodeSet> scalars = scalarsOfEveryNumber(format);
        if (!scalars) {
            return true;
        }
        found = cache.emplace(&format, std::move(*scalars)).first;
    }
    const icu::UnicodeSet& scalars = found->second;
    return scalars.span(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                        USET_SPAN_NOT_CONTAINED) < text.size();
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

std::optional<QString> NumberFormatter::formatInteger(std::int64_t value) const {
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

bool NumberFormatter::parseWhole(QStringView text, icu::Formattable& number) const {
    if (text.isEmpty()) {
        return false;
    }
    const icu::NumberFormat* format = icuFormat();
    if (!format || !mayBeNumber(text, *format)) {
        return false;
    }
    const icu::UnicodeString input = aliasing(text);
    icu::ParsePosition position(0);
    format->parse(input, number, position);
    // ICU stops at the first character it cannot read; anything left over
    // means the text was not one number.
    return position.getErrorIndex() < 0 && position.getIndex() == input.length();
}

std::optional<double> NumberFormatter::parse(QStringView text) const {
    icu::Formattable number;
    if (!parseWhole(text, number)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const double value = number.getDouble(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> NumberFormatter::parseInteger(QStringView text) const {
    icu::Formattable number;
    if (!parseWhole(text, number)) {
        return std::nullopt;
    }
    // ICU keeps a parsed number as an integer exactly when it is whole and
    // fits in 64 bits; a fraction or a larger number arrives as a double.
    const icu::Formattable::Type type = number.getType();
    if (type != icu::Formattable::kLong && type != icu::Formattable::kInt64) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::int64_t value = number.getInt64(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace platform

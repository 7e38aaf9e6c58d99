/*
 * Runs each requested detector on one text and joins their matches into one list, then settles
 * overlaps between kinds; appendMatches adds the non-empty matches of one pattern, and
 * currentPhoneRegion picks the region used for national phone numbers.
 */
#include "Platform/Text/DataDetector.h"

#include "Platform/Text/DataMatching.h"
#include "Platform/Text/IcuText.h"

namespace platform {

void appendMatches(const RegularExpression& pattern, QStringView text, DataType type,
                   std::vector<DataMatch>& matches) {
    pattern.enumerateMatches(text, [&](const RegexMatch& match) {
        // Empty matches are dropped, so a pattern that can match nothing adds no zero-length
        // items.
        if (match.range().length > 0) {
            matches.push_back({type, match.range(), {}});
        }
        return true;
    });
}

std::string currentPhoneRegion() {
    icu::Locale locale = localeOrCurrent(nullptr);
    std::string country = locale.getCountry();
    // A locale such as plain "en" has no country, so likely subtags fill one in; if that fails,
    // "US" is used.
    if (country.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        locale.addLikelySubtags(status);
        if (U_SUCCESS(status)) {
            country = locale.getCountry();
        }
    }
    return country.empty() ? std::string("US") : country;
}

DataDetector::DataDetector(unsigned types, std::string phoneRegion)
    : types_(types), phoneRegion_(std::move(phoneRegion)) {}

std::vector<DataMatch> DataDetector::matches(QStringView text) const {
    std::vector<DataMatch> found;
    const auto add = [&found](std::vector<DataMatch> more) {
        found.insert(found.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    if (types_ & static_cast<unsigned>(DataType::Link)) {
        add(detectLinks(text));
    }
    if (types_ & static_cast<unsigned>(DataType::PhoneNumber)) {
        add(detectPhoneNumbers(text, phoneRegion_));
    }
    if (types_ & static_cast<unsigned>(DataType::Date)) {
        add(detectDates(text));
    }
    if (types_ & static_cast<unsigned>(DataType::Address)) {
        add(detectAddresses(text));
    }
    // Until here the kinds follow one another: links, phones, dates, then addresses.
    keepFirstOfOverlapping(found);
    return found;
}

}  // namespace platform

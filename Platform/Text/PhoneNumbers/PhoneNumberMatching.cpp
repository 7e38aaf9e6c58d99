/*
 * Exports the module's plain-C search entry. libphonenumber scans a copy of the UTF-8 text for
 * numbers that are valid for the given region. Each one goes to the caller's callback with its
 * byte range and its E.164 form.
 */
#include "Platform/Text/PhoneNumbers/PhoneNumberMatching.h"

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <climits>
#include <string>
#include <type_traits>

using i18n::phonenumbers::PhoneNumberMatch;
using i18n::phonenumbers::PhoneNumberMatcher;
using i18n::phonenumbers::PhoneNumberUtil;

extern "C" __attribute__((visibility("default"))) void scrivloom_find_phone_numbers(
    const char* utf8, std::size_t size, const char* region, ScrivloomPhoneNumberFound found, void* context) {
    // Nothing may be thrown across the plain-C boundary.
    try {
        const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
        // VALID keeps only the candidates that pass full validation for the region. INT_MAX sets
        // no practical cap on how many failed candidates are tried before the search gives up.
        PhoneNumberMatcher matcher(util, std::string(utf8, size), region, PhoneNumberMatcher::VALID, INT_MAX);
        PhoneNumberMatch match;
        while (matcher.HasNext() && matcher.Next(&match)) {
            std::string international;
            util.Format(match.number(), PhoneNumberUtil::E164, &international);
            found(context, std::size_t(match.start()), std::size_t(match.length()), international.data(),
                  international.size());
        }
    } catch (...) {
        // Out of memory: the numbers already reported stand.
    }
}

// The build fails if this export ever differs from the typedef that the loader casts the symbol
// to.
static_assert(std::is_same_v<decltype(&scrivloom_find_phone_numbers), ScrivloomFindPhoneNumbers>);

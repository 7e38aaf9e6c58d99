#pragma once

#include <cstddef>

// The phone-number matcher lives in a module of its own that the program
// loads on first use (see PhoneNumberDetection.cpp): its library and the
// ones it needs took milliseconds and megabytes at every start, though few
// runs ever look for a phone number. Only this plain-C interface crosses
// between the two, so neither side depends on the other's C++ types.
extern "C" {

// Called for each number found, in text order: the byte offset and length of
// the match in the UTF-8 that was searched, and the number in international
// form ("+16502530000", not terminated).
typedef void (*ScrivloomPhoneNumberFound)(void* context, std::size_t start, std::size_t length,
                                          const char* international, std::size_t internationalLength);

// Finds the valid phone numbers of `region` (two letters, terminated) in
// `size` bytes of well-formed UTF-8. A failure (out of memory) ends the
// search; the numbers reported before it stand.
typedef void (*ScrivloomFindPhoneNumbers)(const char* utf8, std::size_t size, const char* region,
                                          ScrivloomPhoneNumberFound found, void* context);
}

// The name under which the module exports its ScrivloomFindPhoneNumbers.
inline constexpr const char* kScrivloomFindPhoneNumbersSymbol = "scrivloom_find_phone_numbers";

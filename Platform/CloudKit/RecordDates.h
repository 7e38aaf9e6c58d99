#pragma once

#include <chrono>
#include <functional>

#include "Platform/CloudKit/Record.h"

namespace platform::cloudkit {

// The wall clock of one machine, by which its store dates saves; empty: the
// system's. Tests give each machine a clock of its own.
using WallClock = std::function<Date()>;

inline Date nowBy(const WallClock& clock) {
    return clock ? clock() : std::chrono::system_clock::now();
}

// Record dates come from the clocks of other machines (or from damaged
// files). One more than a day ahead of this machine's clock is no clock's
// honest mistake: it is treated as damaged, never compared against or kept,
// so that one such record cannot hold every later save back.
inline constexpr std::chrono::hours kLargestClockLead{24};

inline bool isDamagedDate(Date date, Date now = std::chrono::system_clock::now()) {
    return date > now && date - now > kLargestClockLead;
}

// `date` one second later, stopping at the last date a Date can hold instead
// of wrapping round to 1677.
inline Date oneSecondLater(Date date) {
    constexpr std::chrono::seconds kSecond{1};
    return date > Date::max() - kSecond ? Date::max() : date + kSecond;
}

}  // namespace platform::cloudkit

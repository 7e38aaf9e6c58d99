#pragma once

#include <chrono>

#include "Platform/Foundation/PropertyList.h"

// What the property-list and settings tests share: the value types by their
// short names, and dates written as a calendar date and a time of day.
namespace plisttest {

using platform::PlistArray;
using platform::PlistData;
using platform::PlistDate;
using platform::PlistDict;
using platform::PlistValue;

// The moment at the given date and time of day, UTC.
inline PlistDate at(int y, unsigned m, unsigned d, int hour = 0, int minute = 0, int second = 0) {
    using namespace std::chrono;
    return sys_days{year{y} / month{m} / day{d}} + hours{hour} + minutes{minute} + seconds{second};
}

}  // namespace plisttest

#pragma once

#include <cstdint>

namespace scrivloom {

// How many launches settings::launchCount() has counted; 0 when it holds no
// number.
std::int64_t launchCount();
// Counts this launch. The first one sends the notice of a first launch to
// settings::firstLaunchNoticeURL(), when the user set one, off the main
// thread; nothing leaves the machine otherwise.
void countLaunch();

}  // namespace scrivloom

#pragma once

#include <QString>

namespace scrivloom {

// A duration as the statistics panel shows it: only its largest unit that is
// not zero, abbreviated ("45s", "3m", "2h", "1d"), rounded to the nearest
// whole one of that unit (so 90 s is "2m", 3599 s is "1h" and 0.4 s "0s"); "0s" for
// nothing. Negative and not-a-number durations count as nothing.
QString abbreviatedDuration(double seconds);

}  // namespace scrivloom

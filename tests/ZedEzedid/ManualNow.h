#pragma once

#include <chrono>

#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "tests/support/ManualTime.h"

namespace zedetest {

// Installs the manual dispatch clock and makes the telemetry client's "now"
// follow it: kStart plus the seconds the clock has moved.
class ManualNow {
public:
    static inline const zedezedid::Date kStart =
        std::chrono::sys_days(std::chrono::year(2026) / 1 / 2) + std::chrono::hours(3);

    ManualNow() {
        zedezedid::ZEDEUtility::setNowProvider([&clock = time_.clock()] {
            return kStart + std::chrono::duration_cast<zedezedid::Date::duration>(
                                std::chrono::duration<double>(clock.now()));
        });
    }
    ~ManualNow() { zedezedid::ZEDEUtility::setNowProvider(nullptr); }
    ManualNow(const ManualNow&) = delete;
    ManualNow& operator=(const ManualNow&) = delete;

    void advance(double seconds) { time_.clock().advance(seconds); }
    zedezedid::Date now() const { return zedezedid::ZEDEUtility::now(); }

private:
    support::ManualTime time_;
};

// A UTC date from its parts.
inline zedezedid::Date utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    using namespace std::chrono;
    return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
}

}  // namespace zedetest

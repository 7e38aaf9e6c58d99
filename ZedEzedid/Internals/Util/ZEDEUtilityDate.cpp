/*
 * Supplies the current time, which a stored provider can replace, and converts dates to and from
 * the fixed 24-character UTC text yyyy-MM-ddTHH:mm:ss.SSSZ. now() falls back to the system clock
 * when no provider is set. The formatter writes digits into a preset template. The parser checks
 * the separators first, then each numeric field, then the calendar date, then whether the result
 * fits in a Date.
 */
#include <charconv>
#include <limits>
#include <memory>

#include "Platform/Foundation/SharedSlot.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {
namespace {

using Provider = std::shared_ptr<const std::function<Date()>>;

platform::SharedSlot<const std::function<Date()>>& nowProvider() {
    // Never destroyed, so now() stays usable during process exit.
    static auto* provider = new platform::SharedSlot<const std::function<Date()>>();
    return *provider;
}

// Reads exactly `digits` decimal digits at `at`.
std::optional<int> number(const std::string& text, std::size_t at, std::size_t digits) {
    // The caller must ensure at + digits lies inside the text; dateFromISO8601 checks the length
    // first. For example, "07" gives 7, while "7:" or "-7" gives nothing.
    int value = 0;
    const auto* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, first + digits, value);
    // from_chars accepts a leading '-' for int, so signs are refused explicitly.
    if (error != std::errc() || end != first + digits || *first == '+' || *first == '-') {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Date ZEDEUtility::now() {
    // Held in a local shared pointer, so a concurrent setNowProvider cannot free the function
    // while it runs.
    const Provider provider = nowProvider().load();
    return provider ? (*provider)() : std::chrono::system_clock::now();
}

void ZEDEUtility::setNowProvider(std::function<Date()> provider) {
    // An empty function stores null, which restores the system clock.
    nowProvider().store(provider ? std::make_shared<const std::function<Date()>>(std::move(provider))
                                 : nullptr);
}

double ZEDEUtility::nowInMilliseconds() {
    return std::chrono::duration<double, std::milli>(now().time_since_epoch()).count();
}

std::string ZEDEUtility::dateToISO8601(Date date) {
    using namespace std::chrono;
    // floor rounds toward earlier times, so a moment before 1970 lands on its own day with a
    // non-negative time of day.
    const auto milliseconds = floor<std::chrono::milliseconds>(date);
    const auto day = floor<days>(milliseconds);
    const year_month_day ymd(day);
    const hh_mm_ss time(milliseconds - day);
    // Every log carries a date or two, so this is written digit by digit. A
    // Date holds years 1677 to 2262 only, so the year always has four digits.
    std::string text = "0000-00-00T00:00:00.000Z";
    // Writes `digits` digits right to left, ending just before index `end`. For example, put(7, 3,
    // 2) writes "03" at indices 5 and 6.
    const auto put = [&text](std::size_t end, long long value, int digits) {
        for (; digits > 0; --digits, value /= 10) {
            text[--end] = static_cast<char>('0' + value % 10);
        }
    };
    put(4, static_cast<int>(ymd.year()), 4);
    put(7, static_cast<unsigned>(ymd.month()), 2);
    put(10, static_cast<unsigned>(ymd.day()), 2);
    put(13, time.hours().count(), 2);
    put(16, time.minutes().count(), 2);
    put(19, time.seconds().count(), 2);
    put(23, time.subseconds().count(), 3);
    return text;
}

std::optional<Date> ZEDEUtility::dateFromISO8601(const std::string& text) {
    using namespace std::chrono;
    // yyyy-MM-ddTHH:mm:ss.SSSZ
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.' || text[23] != 'Z') {
        return std::nullopt;
    }
    const auto y = number(text, 0, 4), mo = number(text, 5, 2), d = number(text, 8, 2);
    const auto h = number(text, 11, 2), mi = number(text, 14, 2), s = number(text, 17, 2);
    const auto ms = number(text, 20, 3);
    // Month and day ranges are left to ymd.ok() below. A leap second of 60 is refused.
    if (!y || !mo || !d || !h || !mi || !s || !ms || *h > 23 || *mi > 59 || *s > 59) {
        return std::nullopt;
    }
    const year_month_day ymd{year(*y), month(static_cast<unsigned>(*mo)), day(static_cast<unsigned>(*d))};
    // ok() rejects month 13, and day 31 in a 30-day month.
    if (!ymd.ok()) {
        return std::nullopt;
    }
    // Counted in milliseconds first: the clock's nanoseconds reach only the
    // years 1677 to 2262, and a date outside must not wrap around.
    const auto sinceEpoch =
        sys_days(ymd).time_since_epoch() + hours(*h) + minutes(*mi) + seconds(*s) + milliseconds(*ms);
    const auto total = duration_cast<milliseconds>(sinceEpoch);
    const auto limit = duration_cast<milliseconds>(Date::duration::max());
    // Out-of-range dates yield nothing rather than a wrapped value.
    if (total > limit || total < -limit) {
        return std::nullopt;
    }
    return Date(duration_cast<Date::duration>(total));
}

}  // namespace zedezedid

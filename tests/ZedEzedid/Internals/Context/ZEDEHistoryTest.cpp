/*
 * Checks the two history lookups around a crash whose report time counts as the end of its second.
 * lastBefore gives the newest entry strictly before a date, while lastOfEarlierLaunchesBefore
 * skips this launch's entry, so a restart within the same second is never taken for the crash's
 * entry.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Context/Device/ZEDEHistoryInfo.h"
#include "ZedEzedid/Internals/Context/ZEDEHistory.h"
#include "tests/ZedEzedid/FreshSettings.h"
#include "tests/ZedEzedid/ManualNow.h"

namespace {

using namespace zedezedid;
using std::chrono::milliseconds;
using std::chrono::seconds;

std::optional<std::string> sessionOf(const std::shared_ptr<ZEDESessionHistoryInfo>& entry) {
    return entry ? entry->sessionId : std::nullopt;
}

// A crash report knows its time to the second only and counts as at the end
// of that second: a restart within the same second must not lend the crash
// its own entry.
TEST(ZEDEHistoryTest, ALookupAmongEarlierLaunchesNeverGivesThisLaunchsEntry) {
    zedetest::ManualNow now;
    zedetest::FreshSettings settings;
    const Date crashedRunStart = now.now();
    // The restart is appended 0.5 s after the crashed run's entry, inside the same second.
    now.advance(0.4);
    ZEDEHistory<ZEDESessionHistoryInfo> history("TestHistory");
    history.append(std::make_shared<ZEDESessionHistoryInfo>(crashedRunStart, "crashed run"));
    now.advance(0.1);
    history.append(std::make_shared<ZEDESessionHistoryInfo>(now.now(), "restarted"));
    // At start+999 ms the report falls after the restart at start+500 ms, so lastBefore gives the
    // restart and only the earlier-launches lookup gives the crashed run.
    const Date reportedCrash = crashedRunStart + milliseconds(999);

    struct Row {
        const char* name;
        Date date;
        std::optional<std::string> any;
        std::optional<std::string> earlier;
    };
    // At start+300 ms only the crashed run's entry lies before the date; at the start itself
    // nothing does, since an entry stamped at the date does not count.
    const Row rows[] = {
        {"a report time after the restart", reportedCrash, "restarted", "crashed run"},
        {"long after", reportedCrash + seconds(60), "restarted", "crashed run"},
        {"before this launch", crashedRunStart + milliseconds(300), "crashed run", "crashed run"},
        {"before the crashed run's entry", crashedRunStart, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(sessionOf(history.lastBefore(row.date)), row.any) << row.name;
        EXPECT_EQ(sessionOf(history.lastOfEarlierLaunchesBefore(row.date)), row.earlier) << row.name;
    }
}

}  // namespace

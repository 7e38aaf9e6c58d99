#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <set>
#include <string>

#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"
#include "ZedEzedid/Internals/Storage/ZEDELogDBStorage.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"
#include "tests/support/FreshProcess.h"

namespace {

using namespace zedezedid;

// The numbers of the logs a store holds, read through a store of its own as
// the next launch would.
std::set<int> storedNumbers(bool& initialized) {
    ZEDELogDBStorage store;
    std::set<int> numbers;
    store.loadLogsWithGroupId("g", 1u << 20, {},
                              [&](const ZEDELogs& logs, const std::optional<std::string>&) {
                                  for (const auto& log : logs) {
                                      const auto start = std::dynamic_pointer_cast<ZEDEStartServiceLog>(log);
                                      numbers.insert(std::stoi(start->services->front()));
                                  }
                              });
    initialized = store.pageSize() != 0;
    return numbers;
}

// A full store evicts its oldest logs to make room, by design, so a round
// must stay far below the size limit for every answered save to remain:
// each round's logs are removed once checked, and a child slowed down by a
// busy machine stops saving after this many (a few megabytes).
constexpr int kSavesPerChild = 2000;

std::shared_ptr<ZEDEStartServiceLog> numbered(int number) {
    auto log = zedetest::stamped(std::make_shared<ZEDEStartServiceLog>());
    log->services = std::vector<std::string>{std::to_string(number)};
    return log;
}

void tell(int answers, int number) {
    if (::write(answers, &number, sizeof number) != sizeof number) {
        ::_exit(1);
    }
}

// How a child saves its logs.
enum class Saving {
    // One save at a time, each committed before the next.
    OneByOne,
    // Saves pending together, committed in groups of 1 to 50 as a channel
    // unit's queue commits them.
    Grouped,
};

// Saves numbered logs and writes each number to `answers` once its save
// answered true. Never returns: the parent kills it.
[[noreturn]] void saveUntilKilled(Saving saving, int first, int answers) {
    if (saving == Saving::OneByOne) {
        ZEDELogDBStorage store;
        for (int number = first; number < first + kSavesPerChild; ++number) {
            if (store.saveLog(numbered(number), "g", 1)) {
                tell(answers, number);
            }
        }
    } else {
        ZEDELogDBStorage store;
        std::mt19937 random(static_cast<unsigned>(first));
        std::uniform_int_distribution<int> groupSize(1, int{ZEDELogDBStorage::kMaxPendingSaves});
        int pending = groupSize(random);
        for (int number = first; number < first + kSavesPerChild; ++number) {
            store.saveLog(numbered(number), "g", 1, [answers, number](bool stored) {
                if (stored) {
                    tell(answers, number);
                }
            });
            if (--pending == 0) {
                store.commitPendingSaves();
                pending = groupSize(random);
            }
        }
    }
    for (;;) {
        ::pause();
    }
}

// What a saving process tells before its first save: the kills are timed
// from there, not from the start of the process.
constexpr int kStarting = -1;

// A process saving logs is killed without warning at 200 moments; every log
// whose save answered true is in the file afterwards, and the file opens.
class ZEDELogDBStorageKill : public ::testing::TestWithParam<Saving> {};

TEST_P(ZEDELogDBStorageKill, EverySaveAnsweredTrueSurvivesAKill) {
    // Each round's saving process, numbering its logs from the word it is given.
    const support::FreshProcess saving([](const support::PartInput& input) {
        tell(input.channel(), kStarting);
        saveUntilKilled(GetParam(), std::stoi(input.words().at(0)), input.channel());
    });
    ZEDEUtility::deleteItemForPathComponent(ZEDELogDBStorage::kFileName);

    std::mt19937 random(20240131);
    std::size_t answeredInAll = 0;
    int next = 0;
    for (int round = 0; round < 200; ++round) {
        std::set<int> answered;
        const int first = next;
        support::ChildProcess child = saving.start({std::to_string(next)});
        int number = 0;
        ASSERT_TRUE(child.read(&number, sizeof number) && number == kStarting)
            << "round " << round << ": " << child.wait().describe();
        // Killed after a random number of answers, while it writes the next.
        const int waitFor = std::uniform_int_distribution<int>(0, 6)(random);
        for (int read = 0; read < waitFor && child.read(&number, sizeof number); ++read) {
            answered.insert(number);
            next = std::max(next, number + 1);
        }
        child.kill(SIGKILL);
        ASSERT_TRUE(child.wait().endedBy(SIGKILL)) << "round " << round << ": " << child.wait().describe();
        while (child.read(&number, sizeof number)) {
            answered.insert(number);
            next = std::max(next, number + 1);
        }
        bool initialized = false;
        const auto stored = storedNumbers(initialized);
        ASSERT_TRUE(initialized) << "round " << round;
        for (const int saved : answered) {
            ASSERT_TRUE(stored.contains(saved)) << "log " << saved << " lost in round " << round;
        }
        // Rows may outnumber the answers (committed just before the kill, by
        // at most one commit), but never hold a log that was not saved.
        const int oneCommit = GetParam() == Saving::OneByOne ? 1 : int{ZEDELogDBStorage::kMaxPendingSaves};
        if (!stored.empty()) {
            ASSERT_GE(*stored.begin(), first) << "round " << round;
            ASSERT_LT(*stored.rbegin(), next + oneCommit) << "round " << round;
        }
        next = std::max(next, stored.empty() ? 0 : *stored.rbegin() + 1);
        answeredInAll += answered.size();
        ZEDELogDBStorage().deleteLogsWithGroupId("g");
    }
    EXPECT_GT(answeredInAll, 200u);
    ZEDEUtility::deleteItemForPathComponent(ZEDELogDBStorage::kFileName);
}

INSTANTIATE_TEST_SUITE_P(Savings, ZEDELogDBStorageKill, ::testing::Values(Saving::OneByOne, Saving::Grouped),
                         [](const auto& info) {
                             return info.param == Saving::OneByOne ? std::string("OneByOne")
                                                                   : std::string("Grouped");
                         });

}  // namespace

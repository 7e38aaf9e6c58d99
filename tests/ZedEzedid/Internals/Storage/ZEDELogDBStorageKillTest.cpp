#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>
#include <string>

#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"
#include "ZedEzedid/Internals/Storage/ZEDELogDBStorage.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"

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

// Saves numbered logs and writes each number to `answers` once its save
// answered true. Never returns: the parent kills it.
[[noreturn]] void saveUntilKilled(int first, int answers) {
    ZEDELogDBStorage store;
    for (int number = first; number < first + kSavesPerChild; ++number) {
        auto log = zedetest::stamped(std::make_shared<ZEDEStartServiceLog>());
        log->services = std::vector<std::string>{std::to_string(number)};
        if (store.saveLog(log, "g", 1) && ::write(answers, &number, sizeof number) != sizeof number) {
            ::_exit(1);
        }
    }
    for (;;) {
        ::pause();
    }
}

// Silences the logger while it lives: a fork may copy a logging lock held by
// another thread of this program, so the children must not log.
class SilentLogger {
public:
    SilentLogger() : handler_(ZEDELogger::logHandler()) { ZEDELogger::setLogHandler(nullptr); }
    ~SilentLogger() { ZEDELogger::setLogHandler(handler_); }
    SilentLogger(const SilentLogger&) = delete;
    SilentLogger& operator=(const SilentLogger&) = delete;

private:
    ZEDELogHandler handler_;
};

// A process saving logs is killed without warning at 200 moments; every log
// whose save answered true is in the file afterwards, and the file opens.
TEST(ZEDELogDBStorageKill, EverySaveAnsweredTrueSurvivesAKill) {
    const SilentLogger silent;
    ZEDEUtility::deleteItemForPathComponent(ZEDELogDBStorage::kFileName);

    std::mt19937 random(20240131);
    std::size_t answeredInAll = 0;
    int next = 0;
    for (int round = 0; round < 200; ++round) {
        std::set<int> answered;
        const int first = next;
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            saveUntilKilled(next, pipe[1]);
        }
        ::close(pipe[1]);
        // Killed after a random number of answers, while it writes the next.
        const int waitFor = std::uniform_int_distribution<int>(0, 6)(random);
        int number = 0;
        for (int read = 0; read < waitFor && ::read(pipe[0], &number, sizeof number) == sizeof number;
             ++read) {
            answered.insert(number);
            next = std::max(next, number + 1);
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        while (::read(pipe[0], &number, sizeof number) == sizeof number) {
            answered.insert(number);
            next = std::max(next, number + 1);
        }
        ::close(pipe[0]);
        bool initialized = false;
        const auto stored = storedNumbers(initialized);
        ASSERT_TRUE(initialized) << "round " << round;
        for (const int saved : answered) {
            ASSERT_TRUE(stored.contains(saved)) << "log " << saved << " lost in round " << round;
        }
        // Rows may outnumber the answers (committed just before the kill),
        // but never hold a log that was not saved.
        if (!stored.empty()) {
            ASSERT_GE(*stored.begin(), first) << "round " << round;
            ASSERT_LE(*stored.rbegin(), next) << "round " << round;
        }
        next = std::max(next, stored.empty() ? 0 : *stored.rbegin() + 1);
        answeredInAll += answered.size();
        ZEDELogDBStorage().deleteLogsWithGroupId("g");
    }
    EXPECT_GT(answeredInAll, 200u);
    ZEDEUtility::deleteItemForPathComponent(ZEDELogDBStorage::kFileName);
}

}  // namespace

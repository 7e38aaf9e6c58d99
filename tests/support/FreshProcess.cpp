#include "tests/support/FreshProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "Platform/Foundation/AtomicFile.h"
#include "tests/support/TempDir.h"

namespace support {
namespace {

// Which part of which test a fresh process plays ("<suite>.<test>#<index>"),
// and the words it is given.
constexpr const char* kPartVariable = "SCRIVLOOM_FRESH_PROCESS_PART";
constexpr const char* kWordsVariable = "SCRIVLOOM_FRESH_PROCESS_WORDS";

// The statuses of a fresh process whose part did not end it.
constexpr int kPartReturned = 0;
constexpr int kPartFailed = 1;
constexpr int kPartNeverReached = 2;

// Each word as its length, a colon and its bytes, so that any word but one
// holding a NUL (which no environment can) comes back as it went.
std::string encoded(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += std::to_string(word.size()) + ":" + word;
    }
    return text;
}

std::vector<std::string> decoded(const std::string& text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t colon = text.find(':', at);
        if (colon == std::string::npos) {
            break;
        }
        const std::size_t length = std::stoul(text.substr(at, colon - at));
        words.push_back(text.substr(colon + 1, length));
        at = colon + 1 + length;
    }
    return words;
}

struct Assignment {
    // Empty in a process that plays no part.
    std::string part;
    std::vector<std::string> words;
    bool played = false;
};

// A part that is never reached (a fixture that skips, an assertion before
// it) would otherwise end the process as a passing test does.
void endIfNeverPlayed();

// Read once, at the program's start, and taken out of the environment, so
// that the programs a part starts do not inherit the assignment.
Assignment& assignment() {
    static Assignment* const given = [] {
        auto* read = new Assignment;
        if (const char* part = std::getenv(kPartVariable)) {
            read->part = part;
            const char* words = std::getenv(kWordsVariable);
            read->words = decoded(words != nullptr ? words : "");
            ::unsetenv(kPartVariable);
            ::unsetenv(kWordsVariable);
            std::atexit(endIfNeverPlayed);
        }
        return read;
    }();
    return *given;
}

[[maybe_unused]] const bool readAtStart = (assignment(), true);

void endIfNeverPlayed() {
    if (!assignment().played) {
        std::fflush(nullptr);
        std::_Exit(kPartNeverReached);
    }
}

// Numbers the parts of the running test from 0, in the order they are made,
// the same in the parent and in the fresh process.
class PartNumbering : public ::testing::EmptyTestEventListener {
public:
    static int next() {
        static PartNumbering* const numbering = [] {
            auto* made = new PartNumbering;
            // The listeners own what is appended; it lives as long as they do.
            ::testing::UnitTest::GetInstance()->listeners().Append(made);
            return made;
        }();
        return numbering->made_++;
    }

private:
    void OnTestStart(const ::testing::TestInfo&) override { made_ = 0; }

    int made_ = 0;
};

std::string fullName(const ::testing::TestInfo& test) {
    return std::string(test.test_suite_name()) + "." + test.name();
}

[[noreturn]] void play(const FreshProcess::Part& part) {
    Assignment& given = assignment();
    given.played = true;
    // Only the part may write to the channel: nothing it starts keeps the
    // parent waiting for the channel's end.
    ::fcntl(kChannelDescriptor, F_SETFD, FD_CLOEXEC);
    int status = kPartReturned;
    try {
        part(PartInput(given.words, kChannelDescriptor));
        status = ::testing::Test::HasFailure() ? kPartFailed : kPartReturned;
    } catch (...) {
        status = kPartFailed;
    }
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

bool PartInput::tell(std::string_view bytes) const {
    return platform::writeAll(channel_, bytes);
}

FreshProcess::FreshProcess(const Part& part) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) {
        return;
    }
    test_ = fullName(*test);
    index_ = PartNumbering::next();
    if (assignment().part == test_ + "#" + std::to_string(index_)) {
        play(part);
    }
}

ChildProcess FreshProcess::start(const std::vector<std::string>& words) const {
    if (test_.empty()) {
        return ChildProcess(ChildEnd::notStarted("the part was made outside a test"));
    }
    // The fresh process ends without taking its test apart, so what the
    // test made in the temporary folder is made in one of its own, removed
    // once it has ended.
    auto temporary = std::make_shared<const TempDir>();
    ProgramStart start;
    start.program = "/proc/self/exe";
    start.arguments = {"--gtest_filter=" + test_, "--gtest_also_run_disabled_tests", "--gtest_brief=1"};
    start.environment = {
        {kPartVariable, test_ + "#" + std::to_string(index_)},
        {kWordsVariable, encoded(words)},
        // A shard of the run might not hold the test.
        {"GTEST_TOTAL_SHARDS", std::nullopt},
        {"GTEST_SHARD_INDEX", std::nullopt},
        {"TMPDIR", temporary->path().string()},
    };
    // Many parts are meant to crash; what a test looks at is how they ended.
    start.coreFiles = false;
    ChildProcess child = startProgram(start);
    child.holdUntilEnd(std::move(temporary));
    return child;
}

ChildEnd FreshProcess::run(const std::vector<std::string>& words) const {
    return start(words).wait();
}

bool playsAPart() {
    return !assignment().part.empty();
}

}  // namespace support

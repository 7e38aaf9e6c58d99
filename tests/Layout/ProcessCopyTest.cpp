#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/Layout/SourceFiles.h"

namespace {

namespace fs = std::filesystem;

// A test program has threads of its own (dispatch queues, Qt, the script
// engine, servers) that may hold a lock at any instant. A copy of it made
// by fork() inherits that lock held by no thread, and code run in the copy
// can wait on it for ever: the hang of a whole suite. So tests and
// benchmarks copy a process only where the copy is known to be safe; code
// that must run in a child runs in a fresh process (tests/support/FreshProcess.h).
struct Rule {
    std::regex pattern;
    const char* what;
    // The files (from the source root) where the rule does not hold, each
    // for a reason given here.
    std::vector<std::string_view> exceptions;
};

const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = {
        {std::regex(R"((^|[^A-Za-z0-9_])v?fork\s*\()"),
         "copies the process",
         {
             // Its child only moves descriptors and calls execve; forkAlone
             // refuses a process with a second thread.
             "tests/support/ChildProcess.cpp",
             // A program of its own whose main thread forks before any
             // thread is started; each child then crashes on purpose.
             "bench/CrashReportRun.cpp",
         }},
        // Both test mains choose "threadsafe": the death test's child is the
        // program started again, not a copy of it.
        {std::regex(R"re(death_test_style\s*,\s*"fast")re"), "makes death tests copy the process", {}},
    };
    return table;
}

// The code of a line without its comment (a crude cut at "//", which can
// only hide code, never make some up).
std::string_view codeOf(std::string_view line) {
    return line.substr(0, line.find("//"));
}

// What the line at `file` does that a rule refuses, or nothing.
std::optional<std::string> refusal(std::string_view file, std::string_view line) {
    const std::string code(codeOf(line));
    for (const Rule& rule : rules()) {
        if (std::regex_search(code, rule.pattern) &&
            std::find(rule.exceptions.begin(), rule.exceptions.end(), file) == rule.exceptions.end()) {
            return std::string(rule.what);
        }
    }
    return std::nullopt;
}

TEST(ProcessCopies, TheRulesRefuseCopiesOfTheProcessAndPassTheRest) {
    struct Case {
        const char* file;
        const char* line;
        bool refused;
    };
    // "\x28" is the opening parenthesis of a call: spelt so, this file keeps
    // its own rule.
    const Case cases[] = {
        {"tests/A/ATest.cpp", "    const pid_t child = ::fork\x28);", true},
        {"tests/A/ATest.cpp", "pid_t child = fork \x28);", true},
        {"tests/A/ATest.cpp", "    if (vfork\x28) == 0) {", true},
        {"bench/ABench.cpp", "    pid_t pid = fork\x28);", true},
        {"tests/A/ATest.cpp", "    GTEST_FLAG_SET(death_test_style, \"fast\");", true},
        // Not a call: a comment, another name, the safe style.
        {"tests/A/ATest.cpp", "    // a copy made by fork() would inherit it", false},
        {"tests/A/ATest.cpp", "    const pid_t child = support::forkAlone();", false},
        {"tests/A/ATest.cpp", "    noFork(); spoonfork(1);", false},
        {"tests/A/ATest.cpp", "    GTEST_FLAG_SET(death_test_style, \"threadsafe\");", false},
        // The places where a copy is known to be safe.
        {"tests/support/ChildProcess.cpp", "    const pid_t pid = ::fork\x28);", false},
        {"bench/CrashReportRun.cpp", "        pid_t pid = fork\x28);", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.file, c.line).has_value(), c.refused) << c.file << ": " << c.line;
    }
}

TEST(ProcessCopies, NoTestOrBenchmarkCopiesTheProcessOutsideThePlacesKnownSafe) {
    const std::vector<std::string> files = layout::sourceFilesUnder({"tests", "bench"});
    ASSERT_GT(files.size(), 100u) << "the source tree was not found at " << SCRIVLOOM_SOURCE_DIR;
    for (const std::string& file : files) {
        std::ifstream in(fs::path(SCRIVLOOM_SOURCE_DIR) / file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const auto why = refusal(file, line);
            EXPECT_FALSE(why.has_value()) << file << ":" << number << ": " << line << " " << why.value_or("")
                                          << "; run the child's code in a fresh process "
                                             "(tests/support/FreshProcess.h) or start a program "
                                             "(tests/support/ChildProcess.h)";
        }
    }
}

}  // namespace

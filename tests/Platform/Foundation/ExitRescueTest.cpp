#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Platform/Foundation/ExitRescue.h"
#include "Platform/Foundation/ProcessEnd.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

void append(const fs::path& file, const std::string& line) {
    std::ofstream(file, std::ios::app) << line << "\n";
}

// What ends the child after the rescue was armed on its main thread.
enum class End {
    // A library's exit() on the armed thread.
    ExitOnTheArmedThread,
    // A library's exit() on a thread of its own.
    ExitOnAnotherThread,
    // The program's own end.
    EndProcess,
    // The program's own end, the rescue taken back first.
    ExitAfterDisarm,
};

// A static object made after the rescue was armed: exit() would destroy it
// before anything registered earlier.
struct StaticWitness {
    fs::path log;
    ~StaticWitness() { append(log, "static destroyed"); }
};

// Runs a child that arms a rescue writing to `log`, makes a static and an
// atexit function that write there as well, and ends by `end`; answers its
// wait status.
int runChild(const fs::path& log, End end) {
    const pid_t child = ::fork();
    if (child == 0) {
        platform::ExitRescue::arm([log] { append(log, "rescued"); });
        static StaticWitness witness{log};
        static fs::path atexitLog = log;
        std::atexit([] { append(atexitLog, "atexit ran"); });
        switch (end) {
            case End::ExitOnTheArmedThread:
                std::exit(0);
            case End::ExitOnAnotherThread:
                std::thread([] { std::exit(3); }).join();
                break;
            case End::EndProcess:
                platform::endProcess(0);
            case End::ExitAfterDisarm:
                platform::ExitRescue::disarm();
                std::exit(0);
        }
        std::_Exit(99);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// A library that ends the process on the armed thread has the rescue run
// first, and the process ends there, taking nothing apart: a failure, as
// the library meant it. Nothing else runs the rescue.
TEST(ExitRescue, RunsOnlyWhenALibraryEndsTheProcessOnTheArmedThread) {
    const struct {
        const char* name;
        End end;
        int status;
        std::string log;
    } rows[] = {
        {"exit on the armed thread", End::ExitOnTheArmedThread, platform::ExitRescue::kStatus, "rescued\n"},
        {"exit on another thread", End::ExitOnAnotherThread, 3, "atexit ran\nstatic destroyed\n"},
        {"the program's own end", End::EndProcess, 0, ""},
        {"exit once disarmed", End::ExitAfterDisarm, 0, "atexit ran\nstatic destroyed\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        support::TempDir folder;
        const fs::path log = folder / "log.txt";

        const int status = runChild(log, row.end);

        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), row.status);
        EXPECT_EQ(fs::exists(log) ? support::readFile(log) : std::string(), row.log);
    }
}

}  // namespace

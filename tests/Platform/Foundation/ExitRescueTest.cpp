#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Platform/Foundation/ExitRescue.h"
#include "Platform/Foundation/ProcessEnd.h"
#include "tests/support/FreshProcess.h"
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

// The child's part: arms a rescue writing to the log (the first word), makes
// a static and an atexit function that write there as well, and ends the
// way the second word names (an End).
void armThenEnd(const support::PartInput& input) {
    const fs::path log = input.words().at(0);
    const auto end = static_cast<End>(std::stoi(input.words().at(1)));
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
    const support::FreshProcess child(armThenEnd);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        support::TempDir folder;
        const fs::path log = folder / "log.txt";

        const support::ChildEnd end = child.run({log.string(), std::to_string(static_cast<int>(row.end))});

        EXPECT_TRUE(end.exitedWith(row.status)) << end.describe();
        EXPECT_EQ(fs::exists(log) ? support::readFile(log) : std::string(), row.log);
    }
}

}  // namespace

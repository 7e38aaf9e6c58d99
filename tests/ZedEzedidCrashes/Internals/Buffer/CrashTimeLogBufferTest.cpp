/*
 * Tests the crash-time log buffer: a fixed set of slots holding logs still being stored, written
 * to numbered files in a private folder when the process crashes and replayed on the next launch.
 * Each test sets up a fresh buffer on a "crasheslogbuffer" folder inside its own temporary
 * directory; slot files are "<index>.zscrasheslogbuffer" and token files "<index>.targettoken".
 * The cases cover permissions, which slot a full buffer overwrites, what the crash write keeps,
 * replay and emptying, concurrent store and release, and the lines each path logs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ZedEzedidCrashes/Internals/Buffer/CrashTimeLogBuffer.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/support/TempDir.h"

namespace {

using zedezedid::CrashTimeLogBuffer;
namespace fs = std::filesystem;

class CrashTimeLogBufferTest : public zedetest::LoggerFixture {
protected:
    void SetUp() override {
        folder_ = (temp_ / "crasheslogbuffer").string();
        buffer_ = std::make_unique<CrashTimeLogBuffer>();
        buffer_->setup(folder_);
    }

    fs::path logFile(int index) const {
        return fs::path(folder_) / (std::to_string(index) + ".zscrasheslogbuffer");
    }
    fs::path tokenFile(int index) const {
        return fs::path(folder_) / (std::to_string(index) + ".targettoken");
    }

    // The captured lines of the crash service as "<LEVEL> <message>", in order.
    std::vector<std::string> crashesLines() const {
        // The lazy part skips everything up to the first slash followed by digits and a space, so
        // only the level and the message are kept and expectations do not depend on what precedes
        // them.
        static const std::regex line(R"(^\[ZedEzedidCrashes\] ([A-Z]+): .*?/[0-9]+ (.*)$)");
        std::vector<std::string> found;
        for (const std::string& text : log.texts()) {
            std::smatch match;
            if (std::regex_match(text, match, line)) {
                found.push_back(match[1].str() + " " + match[2].str());
            }
        }
        return found;
    }

    static mode_t modeOf(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
        // Only the permission bits are kept, so 0700 and 0600 compare without the file-type bits.
        return info.st_mode & 0777;
    }

    support::TempDir temp_;
    std::string folder_;
    std::unique_ptr<CrashTimeLogBuffer> buffer_;
};

TEST_F(CrashTimeLogBufferTest, SetUpMakesPrivateFilesAndKeepsWhatACrashedRunWrote) {
    EXPECT_EQ(modeOf(folder_), 0700u);
    for (int index = 0; index < CrashTimeLogBuffer::kSlotCount; ++index) {
        ASSERT_TRUE(fs::exists(logFile(index))) << index;
        EXPECT_EQ(modeOf(logFile(index)), 0600u) << index;
        EXPECT_EQ(buffer_->slot(index).tokenFilePath, tokenFile(index).string());
    }
    // No file is made beyond the slots; 60 is checked as one index outside them.
    EXPECT_FALSE(fs::exists(logFile(60)));

    support::writeFile(logFile(3), "left by the crash");
    CrashTimeLogBuffer nextLaunch;
    // A second setup on the same folder must not truncate existing files, since they hold what the
    // crashed run wrote and are still to be replayed.
    nextLaunch.setup(folder_);
    EXPECT_EQ(support::readFile(logFile(3)), "left by the crash");
}

TEST_F(CrashTimeLogBufferTest, FullBufferReplacesTheEarliestLowestIndexOnATie) {
    for (int index = 0; index < CrashTimeLogBuffer::kSlotCount; ++index) {
        // Slots 5 and 9 tie at the earliest time, 50; every other slot stores at 100 plus its
        // index.
        const double storedAt = index == 5 || index == 9 ? 50 : 100 + index;
        buffer_->store("log " + std::to_string(index), "", "id" + std::to_string(index), storedAt);
    }
    struct Row {
        std::string token;
        int replacedIndex;
    };
    // The first store takes slot 5, the lower index of the tie, and moves it to 1000; the second
    // then takes 9; after that the earliest left is slot 0 at 100, and its empty token must stay
    // empty.
    const Row rows[] = {{"token A", 5}, {"token B", 9}, {"", 0}};
    for (const Row& row : rows) {
        buffer_->store("newer " + row.token, row.token, "new " + row.token, 1000);
        const auto& slot = buffer_->slot(row.replacedIndex);
        EXPECT_EQ(std::string(slot.logData.begin(), slot.logData.end()), "newer " + row.token);
        EXPECT_EQ(std::string(slot.encryptedToken.begin(), slot.encryptedToken.end()), row.token);
        EXPECT_EQ(slot.internalId, "new " + row.token);
        EXPECT_EQ(slot.storedAt, 1000);
    }
    // id5 was overwritten, so releasing it finds nothing and returns 0, while id7 still sits in
    // its slot and returns 1.
    EXPECT_EQ(buffer_->release("id5"), 0);
    EXPECT_EQ(buffer_->release("id7"), 1);
}

TEST_F(CrashTimeLogBufferTest, CrashWritesOnlyPendingLogsWithTheirTokens) {
    buffer_->store("first", "", "a", 1);
    buffer_->store("second", "secret token", "b", 2);
    buffer_->store("ignored", "", "c", 3);
    buffer_->store("", "", "d", 4);
    EXPECT_EQ(buffer_->release("c"), 1);
    // Slot 2 was freed by the release, so the crash write must clear this stale content.
    support::writeFile(logFile(2), "stale");

    buffer_->writeAtCrash();

    EXPECT_EQ(support::readFile(logFile(0)), "first");
    EXPECT_EQ(support::readFile(logFile(1)), "second");
    EXPECT_EQ(support::readFile(logFile(2)), "");
    // A log stored with an empty token gets no token file.
    EXPECT_FALSE(fs::exists(tokenFile(0)));
    EXPECT_EQ(support::readFile(tokenFile(1)), "secret token");
    EXPECT_EQ(modeOf(tokenFile(1)), 0600u);

    // A log whose storing completes in the dying process deletes its file.
    EXPECT_EQ(buffer_->release("a"), 1);
    // Releasing after the crash write deletes only that slot's log file; slot 1's stays for
    // replay.
    EXPECT_FALSE(fs::exists(logFile(0)));
    EXPECT_TRUE(fs::exists(logFile(1)));
}

TEST_F(CrashTimeLogBufferTest, NextLaunchReplaysWrittenLogsOnceAndEmptiesTheFiles) {
    buffer_->store("first", "", "a", 1);
    buffer_->store("second", "secret token", "b", 2);
    buffer_->writeAtCrash();

    CrashTimeLogBuffer nextLaunch;
    nextLaunch.setup(folder_);
    std::map<std::string, std::string> replayed;
    const auto collect = [&](const std::string& logData, const std::string* token) {
        replayed[logData] = token ? *token : "(none)";
    };
    nextLaunch.replayFiles(collect);
    // Each written log arrives once, with its token or a null pointer when it had none.
    EXPECT_EQ(replayed,
              (std::map<std::string, std::string>{{"first", "(none)"}, {"second", "secret token"}}));
    for (int index = 0; index < CrashTimeLogBuffer::kSlotCount; ++index) {
        EXPECT_EQ(fs::file_size(logFile(index)), 0u) << index;
    }
    // After replay every log file is empty and token files are gone, which is why the second
    // replay below yields nothing.
    EXPECT_FALSE(fs::exists(tokenFile(1)));

    replayed.clear();
    nextLaunch.replayFiles(collect);
    EXPECT_TRUE(replayed.empty());
}

TEST_F(CrashTimeLogBufferTest, EmptyingLeavesEveryLogFileEmpty) {
    buffer_->store("first", "token", "a", 1);
    buffer_->writeAtCrash();
    buffer_->emptyFiles();
    EXPECT_EQ(fs::file_size(logFile(0)), 0u);
    // Emptying truncates the log files but leaves token files in place.
    EXPECT_EQ(support::readFile(tokenFile(0)), "token");
}

TEST_F(CrashTimeLogBufferTest, ConcurrentStoreAndReleaseLeaveNoPendingLog) {
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([this, thread] {
            for (int round = 0; round < 200; ++round) {
                const std::string id = std::to_string(thread) + "/" + std::to_string(round);
                // Each thread releases every id right after storing it, and odd rounds carry a
                // token, so once all threads join no slot should be pending.
                buffer_->store("log " + id, round % 2 ? "token" : "", id, round + 1);
                buffer_->release(id);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // With every slot free, the crash write must leave every file empty.
    buffer_->writeAtCrash();
    for (int index = 0; index < CrashTimeLogBuffer::kSlotCount; ++index) {
        EXPECT_EQ(buffer_->slot(index).state.load(), zedezedid::CrashBufferSlot::State::Free) << index;
        EXPECT_EQ(fs::file_size(logFile(index)), 0u) << index;
    }
}

// Each path of the buffer says what it did, at the level it belongs to.
TEST_F(CrashTimeLogBufferTest, EachPathLogsWhatItDid) {
    logEverything();
    const auto fillEverySlot = [this] {
        for (int index = 0; index < CrashTimeLogBuffer::kSlotCount; ++index) {
            // Slot 5 is earliest at 50, so the full-buffer scan remembers index 0 at 100 first and
            // then index 5.
            buffer_->store("log", "", "id" + std::to_string(index), index == 5 ? 50 : 100 + index);
        }
    };
    struct Case {
        const char* path;
        std::function<void()> before;
        std::function<void()> act;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a free slot",
         [] {},
         [this] { buffer_->store("log", "", "a", 1); },
         {"VERBOSE Found an empty buffer position."}},
        {"every slot taken",
         fillEverySlot,
         [this] { buffer_->store("newer", "", "new", 1000); },
         {"VERBOSE Remembering index 0 for oldest timestamp 100.000000.",
          "VERBOSE Remembering index 5 for oldest timestamp 50.000000.",
          "VERBOSE Reached end of buffer. Next step is overwriting the oldest one.",
          "VERBOSE Overwrote buffered log at index 5."}},
        {"a log stored after the crash wrote the files",
         [this] {
             buffer_->store("log", "", "a", 1);
             buffer_->writeAtCrash();
         },
         [this] { buffer_->release("a"); },
         {"VERBOSE Deleted crash buffer file: " + logFile(0).string() + "."}},
        {"emptying a folder that is gone",
         [this] { fs::remove_all(folder_); },
         [this] { buffer_->emptyFiles(); },
         {"ERROR Couldn't get files in the directory \"" + folder_ +
          "\": " + std::make_error_code(std::errc::no_such_file_or_directory).message()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh buffer per case starts with free slots; the log is cleared after the case's
        // preparation so only the lines of its action are compared.
        buffer_ = std::make_unique<CrashTimeLogBuffer>();
        buffer_->setup(folder_);
        c.before();
        log.clear();
        c.act();
        EXPECT_EQ(crashesLines(), c.lines);
    }
}

}  // namespace

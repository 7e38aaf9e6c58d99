/*
 * Tests the reporter's standalone helpers: error texts and error setters, address-plus-offset
 * overflow checks, reads of this process's own memory by pid, string comparison, fill and copy,
 * UTF-8 prefix validation, and a buffered file writer with an optional size limit. Memory reads
 * run under both TaskReadMode values through a parameterized fixture, which restores Automatic
 * after each test. The file tests share a fixture that opens a fresh truncated file in a temporary
 * folder and reads its size and contents back through the file system.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "RUDERizorReporter/AsyncFile.h"
#include "RUDERizorReporter/AsyncString.h"
#include "RUDERizorReporter/AsyncTask.h"
#include "RUDERizorReporter/RUDERizorError.h"
#include "tests/support/TempDir.h"

namespace {

using namespace ruderizor;

// Codes 0 to 9 each have their own text; anything outside that range, above or below, gets the
// same fallback text.
TEST(ReporterErrorText, EveryCodeHasItsTextAndOthersAreUnhandled) {
    struct Row {
        int code;
        const char* text;
    };
    const Row rows[] = {
        {0, "No error"},
        {1, "Unknown error"},
        {2, "Output file can not be opened (or written to)"},
        {3, "No memory available"},
        {4, "Operation not supported"},
        {5, "Invalid argument"},
        {6, "Internal error"},
        {7, "Access denied"},
        {8, "Not found"},
        {9, "The input data is in an unknown or invalid format."},
        {10, "Unhandled error code"},
        {-1, "Unhandled error code"},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(ruderizor_strerror(row.code), row.text) << row.code;
    }
}

TEST(ReporterError, NullOutPointerIsAllowedAndPosixFormCarriesErrno) {
    // Passing nullptr as the error out-parameter must simply drop the error without failing.
    setReporterError(nullptr, ReporterErrorCode::InvalidReport, "dropped");
    ReporterError error;
    setPosixError(&error, ENOENT, "Could not open");
    EXPECT_EQ(error.code, ReporterErrorCode::OperatingSystem);
    EXPECT_EQ(error.localizedDescription, "Could not open");
    EXPECT_EQ(error.posixError, ENOENT);
}

TEST(AsyncAddressOffset, StaysInsideTheAddressSpace) {
    struct Row {
        uint64_t base;
        int64_t offset;
        bool fits;
        uint64_t sum;
    };
    // Rows cover an in-range sum, an exact zero, underflow below zero, an exact UINT64_MAX,
    // overflow above it, and INT64_MIN: from UINT64_MAX it leaves 2^63 - 1, from 0 it underflows.
    const Row rows[] = {
        {100, 28, true, 128},
        {100, -100, true, 0},
        {100, -101, false, 0},
        {UINT64_MAX - 256, 256, true, UINT64_MAX},
        {UINT64_MAX - 256, 512, false, 0},
        {UINT64_MAX, INT64_MIN, true, UINT64_MAX - (uint64_t{1} << 63)},
        {0, INT64_MIN, false, 0},
    };
    for (const Row& row : rows) {
        uint64_t sum = 0;
        EXPECT_EQ(ruderizor_async_address_apply_offset(row.base, row.offset, &sum), row.fits) << row.base;
        if (row.fits) {
            EXPECT_EQ(sum, row.sum) << row.base;
        }
        // A null result pointer must still report whether the sum fits.
        EXPECT_EQ(ruderizor_async_address_apply_offset(row.base, row.offset, nullptr), row.fits);
    }
}

// Runs each test in both read modes, so the pipe probe used where
// process_vm_readv is refused gets the same answers.
class AsyncTaskRead : public ::testing::TestWithParam<TaskReadMode> {
protected:
    // Each instance sets the mode it runs with; TearDown restores Automatic so later tests are not
    // left in PipeProbe.
    void SetUp() override { ruderizor_async_task_set_read_mode(GetParam()); }
    void TearDown() override { ruderizor_async_task_set_read_mode(TaskReadMode::Automatic); }
};

TEST_P(AsyncTaskRead, ReadsMappedMemoryAndAppliesTheOffset) {
    const char source[] = "0123456789abcdef";
    char copy[8] = {};
    // Reads from the test's own pid at source + 4, so the offset is applied before copying: six
    // bytes starting at '4'.
    ASSERT_EQ(ruderizor_async_task_memcpy(getpid(), reinterpret_cast<uint64_t>(source), 4, copy, 6),
              RUDERIZOR_ESUCCESS);
    EXPECT_EQ(std::string(copy, 6), "456789");
    // Three pages plus 17 bytes, so the read crosses page edges; the i * 7 pattern makes a page
    // copied to the wrong place show up.
    std::vector<unsigned char> large(3 * 4096 + 17);
    for (size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<unsigned char>(i * 7);
    }
    std::vector<unsigned char> out(large.size());
    ASSERT_EQ(ruderizor_async_task_memcpy(getpid(), reinterpret_cast<uint64_t>(large.data()), 0, out.data(),
                                          out.size()),
              RUDERIZOR_ESUCCESS);
    EXPECT_EQ(out, large);
}

TEST_P(AsyncTaskRead, UnreadableMemoryIsNotFoundNeverAFault) {
    long page = sysconf(_SC_PAGESIZE);
    // Maps two pages and protects the second, giving a readable page right next to an unreadable
    // one.
    void* mapping = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    auto base = reinterpret_cast<uint64_t>(mapping);
    ASSERT_EQ(mprotect(static_cast<char*>(mapping) + page, page, PROT_NONE), 0);
    char buffer[64];
    // Wholly inside the protected page, and across the edge into it.
    EXPECT_EQ(ruderizor_async_task_memcpy(getpid(), base, page, buffer, 16), RUDERIZOR_ENOTFOUND);
    // A read starting 8 bytes before the edge must fail as a whole rather than return the readable
    // half.
    EXPECT_EQ(ruderizor_async_task_memcpy(getpid(), base, page - 8, buffer, 16), RUDERIZOR_ENOTFOUND);
    ASSERT_EQ(munmap(mapping, 2 * page), 0);
    // Unmapped altogether, and the null page.
    EXPECT_EQ(ruderizor_async_task_memcpy(getpid(), base, 0, buffer, 16), RUDERIZOR_ENOTFOUND);
    EXPECT_EQ(ruderizor_async_task_memcpy(getpid(), 0, 0, buffer, 8), RUDERIZOR_ENOTFOUND);
}

TEST_P(AsyncTaskRead, AddressPastTheTopIsRefusedBeforeReading) {
    char buffer[8];
    // Each case is refused as ENOMEM: base + offset passes UINT64_MAX, or falls below zero, or the
    // start fits but the 8 bytes would end past the top.
    EXPECT_EQ(ruderizor_async_task_memcpy(getpid(), UINT64_MAX - 256, 512, buffer, 1), RUDERIZOR_ENOMEM);
    EXPECT_EQ(ruderizor_async_task_memcpy(getpid(), 16, -32, buffer, 1), RUDERIZOR_ENOMEM);
    EXPECT_EQ(ruderizor_async_task_memcpy(getpid(), UINT64_MAX - 2, 0, buffer, 8), RUDERIZOR_ENOMEM);
}

TEST_P(AsyncTaskRead, SizedReadsSwapThroughTheByteOrder) {
    // The expectations assume a little-endian host: direct keeps host order, giving 0x0201 from
    // bytes 01 02, and swapped reverses it, giving 0x0102.
    const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    auto address = reinterpret_cast<uint64_t>(bytes);
    const RUderizor_async_byteorder* swapped = ruderizor_async_byteorder_swapped();
    const RUderizor_async_byteorder* direct = ruderizor_async_byteorder_direct();
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    // The uint8 read takes no byte order; offset 3 selects the fourth byte, 0x04.
    ASSERT_EQ(ruderizor_async_task_read_uint8(getpid(), address, 3, &u8), RUDERIZOR_ESUCCESS);
    EXPECT_EQ(u8, 0x04);
    ASSERT_EQ(ruderizor_async_task_read_uint16(getpid(), swapped, address, 0, &u16), RUDERIZOR_ESUCCESS);
    EXPECT_EQ(u16, 0x0102);
    ASSERT_EQ(ruderizor_async_task_read_uint16(getpid(), direct, address, 0, &u16), RUDERIZOR_ESUCCESS);
    EXPECT_EQ(u16, 0x0201);
    ASSERT_EQ(ruderizor_async_task_read_uint32(getpid(), swapped, address, 4, &u32), RUDERIZOR_ESUCCESS);
    EXPECT_EQ(u32, 0x05060708u);
    ASSERT_EQ(ruderizor_async_task_read_uint64(getpid(), swapped, address, 0, &u64), RUDERIZOR_ESUCCESS);
    EXPECT_EQ(u64, 0x0102030405060708u);
    ASSERT_EQ(ruderizor_async_task_read_uint64(getpid(), direct, address, 0, &u64), RUDERIZOR_ESUCCESS);
    EXPECT_EQ(u64, 0x0807060504030201u);
    // Address 8 lies in the null page, so it must come back as not found rather than faulting.
    EXPECT_EQ(ruderizor_async_task_read_uint64(getpid(), direct, 8, 0, &u64), RUDERIZOR_ENOTFOUND);
}

INSTANTIATE_TEST_SUITE_P(BothReadModes, AsyncTaskRead,
                         ::testing::Values(TaskReadMode::Automatic, TaskReadMode::PipeProbe),
                         [](const auto& info) {
                             // Names the two instances so test output shows which mode failed.
                             return info.param == TaskReadMode::Automatic ? "Automatic" : "PipeProbe";
                         });

TEST(AsyncThread, IsTheKernelThreadId) {
    // The reporter's thread id must equal the kernel id that gettid returns.
    EXPECT_EQ(ruderizor_async_thread_self(), gettid());
}

TEST(AsyncString, ComparesAsUnsignedBytes) {
    EXPECT_EQ(ruderizor_async_strcmp("abc", "abc"), 0);
    EXPECT_LT(ruderizor_async_strcmp("abc", "abd"), 0);
    EXPECT_LT(ruderizor_async_strcmp("ab", "abc"), 0);
    EXPECT_GT(ruderizor_async_strcmp("abc", "ab"), 0);
    // 0xC3 is 195 as unsigned but negative as a signed char; the test requires it to sort after
    // 'a'.
    EXPECT_GT(ruderizor_async_strcmp("\xC3", "a"), 0);
    EXPECT_EQ(ruderizor_async_strncmp("abcX", "abcY", 3), 0);
    EXPECT_LT(ruderizor_async_strncmp("abcX", "abcY", 4), 0);
    // Both strings end before the limit of 10, so comparison stops at the shared NUL.
    EXPECT_EQ(ruderizor_async_strncmp("ab", "ab", 10), 0);
    EXPECT_GT(ruderizor_async_strncmp("\xFF", "\x01", 1), 0);
}

TEST(AsyncString, CopiesAndFills) {
    char buffer[6] = "xxxxx";
    // A zero length must write nothing.
    ruderizor_async_memset(buffer, 'y', 0);
    EXPECT_STREQ(buffer, "xxxxx");
    ruderizor_async_memset(buffer + 1, 'y', 3);
    EXPECT_STREQ(buffer, "xyyyx");
    ruderizor_async_memcpy(buffer, "ab", 2);
    EXPECT_STREQ(buffer, "abyyx");
}

TEST(AsyncString, Utf8ValidLengthStopsBeforeABrokenCharacter) {
    struct Row {
        std::string bytes;
        size_t expected;
    };
    // Each row gives the length of the longest prefix made only of whole, well-formed characters;
    // the byte-order mark literal is split so its hex escape does not swallow the following abc,
    // which are hex digits.
    const Row rows[] = {
        {"", 0},
        {"plain", 5},
        {"caf\xC3\xA9", 5},
        {"caf\xC3", 3},           // a lead byte cut off at the end
        {"\xE2\x82\xAC!", 4},     // three bytes
        {"\xE2\x82", 0},          // three-byte lead missing one
        {"\xF0\x9F\x98\x80", 4},  // four bytes
        {"a\xF0\x9F\x98", 1},
        {"a\x80z", 1},                 // a stray continuation byte
        {"a\xC3z", 1},                 // a lead byte followed by ASCII
        {"a\xF8\x80\x80\x80\x80", 1},  // not a lead byte
        {"ab\0cd", 2},                 // NUL ends the walk
        {"\xEF\xBB\xBF"
         "abc",
         6},  // the byte-order mark counts
        {"\xEF\xBB", 0},
        {"abcdefghijklmn\xC3", 14},  // a 15-byte command name cut in a character
    };
    // The length passed is the string's size, so the function is bounded by that count as well as
    // by a NUL.
    for (const Row& row : rows) {
        EXPECT_EQ(ruderizor_async_utf8_valid_length(reinterpret_cast<const unsigned char*>(row.bytes.data()),
                                                    row.bytes.size()),
                  row.expected)
            << testing::PrintToString(row.bytes);
    }
}

class AsyncFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Truncates so each test starts from an empty file that only the owner can read and write.
        fd_ = open((dir_ / "out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override {
        // Tests that close the file through ruderizor_async_file_close set fd_ to -1, so it is not
        // closed twice.
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // Reads the on-disk size, so it counts only bytes that reached the file, not those still
    // buffered.
    off_t written() const {
        struct stat info {};
        fstat(fd_, &info);
        return info.st_size;
    }
    std::string contents() const { return support::readFile(dir_ / "out"); }

    support::TempDir dir_;
    int fd_ = -1;
};

TEST_F(AsyncFileTest, BuffersUpTo256BytesAndWritesLargerOnesDirectly) {
    ruderizor_async_file file;
    // A limit of 0 caps nothing here, since more than 256 bytes are accepted below.
    ruderizor_async_file_init(&file, fd_, 0);
    std::string exact(256, 'a');
    ASSERT_TRUE(ruderizor_async_file_write(&file, exact.data(), exact.size()));
    // 256 bytes fit the buffer exactly, so nothing reaches the file until flush.
    EXPECT_EQ(written(), 0);
    ASSERT_TRUE(ruderizor_async_file_flush(&file));
    EXPECT_EQ(written(), 256);

    std::string large(257, 'b');
    ASSERT_TRUE(ruderizor_async_file_write(&file, large.data(), large.size()));
    // 257 bytes exceed the buffer and are written at once, with no flush needed.
    EXPECT_EQ(written(), 256 + 257);

    // A small write that no longer fits flushes what is buffered first, so
    // the bytes stay in order.
    std::string first(200, 'c');
    std::string second(100, 'd');
    ASSERT_TRUE(ruderizor_async_file_write(&file, first.data(), first.size()));
    ASSERT_TRUE(ruderizor_async_file_write(&file, second.data(), second.size()));
    // 200 buffered bytes plus 100 would pass 256, so the 200 are written first and the 100 stay
    // buffered: 256 + 257 + 200 = 713 on disk.
    EXPECT_EQ(written(), 256 + 257 + 200);
    ASSERT_TRUE(ruderizor_async_file_close(&file));
    fd_ = -1;
    // Close writes the last 100 buffered bytes, so the file holds all four pieces in order.
    EXPECT_EQ(contents(), exact + large + first + second);
}

TEST_F(AsyncFileTest, LimitRefusesOnlyTheWriteThatWouldPassIt) {
    ruderizor_async_file file;
    // Caps the total at 262144 bytes; the first chunk leaves 10 bytes of room.
    ruderizor_async_file_init(&file, fd_, 262144);
    std::string chunk(262144 - 10, 'x');
    ASSERT_TRUE(ruderizor_async_file_write(&file, chunk.data(), chunk.size()));
    // 11 bytes would make 262145, one past the limit, so the whole write is refused and total
    // stays at 262134.
    EXPECT_FALSE(ruderizor_async_file_write(&file, "0123456789A", 11));
    EXPECT_EQ(file.total, chunk.size());
    // Exactly 10 bytes reach the limit and are accepted; the single byte after them is refused.
    EXPECT_TRUE(ruderizor_async_file_write(&file, "0123456789", 10));
    EXPECT_FALSE(ruderizor_async_file_write(&file, "z", 1));
    ASSERT_TRUE(ruderizor_async_file_close(&file));
    fd_ = -1;
    EXPECT_EQ(contents(), chunk + "0123456789");
}

TEST_F(AsyncFileTest, FailedWritesAreReported) {
    // ruderizor_async_writen returns the byte count on success, and -1 on a bad descriptor as
    // checked below.
    EXPECT_EQ(ruderizor_async_writen(fd_, "abc", 3), 3);
    ruderizor_async_file file;
    ruderizor_async_file_init(&file, -1, 0);
    // With fd -1 the small write only fills the buffer and succeeds; the failure shows at flush,
    // on the direct 300-byte write, and at close.
    EXPECT_TRUE(ruderizor_async_file_write(&file, "abc", 3));
    EXPECT_FALSE(ruderizor_async_file_flush(&file));
    EXPECT_FALSE(ruderizor_async_file_write(&file, std::string(300, 'a').data(), 300));
    EXPECT_FALSE(ruderizor_async_file_close(&file));
    EXPECT_EQ(ruderizor_async_writen(-1, "abc", 3), -1);
}

}  // namespace

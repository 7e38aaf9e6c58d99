/*
 * Steps a frame cursor over register states. A made-up frame-pointer chain on a small array is
 * walked with only the frame-pointer reader. One real case captures the current thread's state and
 * unwinds it through two noinline callers using the shared image list. The first step of a cursor
 * always yields its starting state. Later steps ask the readers given to
 * ruderizor_async_frame_cursor_next_with_readers.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "RUDERizorReporter/FrameCursor.h"
#include "RUDERizorReporter/RegisterCapture.h"

namespace {

using namespace ruderizor;

// Builds an x86-64 state with the given pc and frame pointer. The stack pointer is set to fp - 16.
ruderizor_async_thread_state frame(uint64_t pc, uint64_t fp) {
    ruderizor_async_thread_state state;
    ruderizor_async_thread_state_init_for_cpu(&state, kCpuTypeX86_64);
    ruderizor_async_thread_state_write_reg(&state, RUDERIZOR_X86_64_RIP, pc);
    ruderizor_async_thread_state_write_reg(&state, RUDERIZOR_X86_64_RBP, fp);
    ruderizor_async_thread_state_write_reg(&state, RUDERIZOR_X86_64_RSP, fp - 16);
    return state;
}

// A reader list holding only the frame-pointer reader, so each walk step reads saved {frame
// pointer, return address} pairs.
const ruderizor_frame_reader_fn kFramePointerOnly[] = {&ruderizor_async_frame_read_frame_pointer};

// A chain of saved frame pointers on a fake stack: each pair is {the
// caller's frame pointer, return address}.
struct FakeStack {
    uint64_t words[8] = {};
    // Address of one word in the fake stack, used both as a frame-pointer value and as a saved
    // pointer.
    uint64_t at(size_t index) const { return reinterpret_cast<uint64_t>(&words[index]); }
};

TEST(FrameCursor, TheFirstStepIsTheInitialStateAndNoReaderIsAskedForIt) {
    ruderizor_async_frame_cursor cursor;
    ruderizor_async_thread_state start = frame(0x4000, 0x7000);
    ruderizor_async_frame_cursor_init(&cursor, getpid(), &start, nullptr);
    // The first step yields the starting state even with a null reader list of length 0.
    EXPECT_EQ(ruderizor_async_frame_cursor_next_with_readers(&cursor, nullptr, 0), RUDERIZOR_FRAME_OK);
    uint64_t pc = 0;
    ASSERT_EQ(ruderizor_async_frame_cursor_get_reg(&cursor, RUDERIZOR_X86_64_RIP, &pc), RUDERIZOR_FRAME_OK);
    EXPECT_EQ(pc, 0x4000u);
    // A second step with no readers is expected to be rejected as an invalid argument.
    EXPECT_EQ(ruderizor_async_frame_cursor_next_with_readers(&cursor, nullptr, 0),
              RUDERIZOR_FRAME_INVALID_ARG);
}

TEST(FrameCursor, FramePointerChainsAndWhereTheyEnd) {
    struct Row {
        const char* name;
        // The first saved pair points at the second one (or at itself).
        bool selfLoop;
        uint64_t returnAddress;
        // What each step after the first answers.
        std::vector<ruderizor_frame_error_t> steps;
    };
    const Row rows[] = {
        {"a chain ending in a zero frame pointer",
         false,
         0x5000,
         {RUDERIZOR_FRAME_OK, RUDERIZOR_FRAME_OK, RUDERIZOR_FRAME_NO_FRAME}},
        {"a return address of 0x1000 ends the walk", false, 0x1000, {RUDERIZOR_FRAME_NO_FRAME}},
        {"0x1001 is a frame",
         false,
         0x1001,
         {RUDERIZOR_FRAME_OK, RUDERIZOR_FRAME_OK, RUDERIZOR_FRAME_NO_FRAME}},
        {"an equal frame pointer passes", true, 0x5000, {RUDERIZOR_FRAME_OK, RUDERIZOR_FRAME_OK}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeStack stack;
        // Trace for 0x5000: step 1 reads words[0..1], giving pc 0x5000 and fp &words[2]. Step 2
        // reads words[2..3], giving pc 0x6000 and fp 0. Step 3 finds fp 0 and reports NO_FRAME. In
        // the self-loop case, words[0] points back at words[0].
        stack.words[0] = row.selfLoop ? stack.at(0) : stack.at(2);
        stack.words[1] = row.returnAddress;
        stack.words[2] = 0;
        stack.words[3] = 0x6000;
        ruderizor_async_frame_cursor cursor;
        ruderizor_async_thread_state start = frame(0x4000, stack.at(0));
        ruderizor_async_frame_cursor_init(&cursor, getpid(), &start, nullptr);
        ASSERT_EQ(ruderizor_async_frame_cursor_next_with_readers(&cursor, kFramePointerOnly, 1),
                  RUDERIZOR_FRAME_OK);
        for (size_t step = 0; step < row.steps.size(); ++step) {
            ASSERT_EQ(ruderizor_async_frame_cursor_next_with_readers(&cursor, kFramePointerOnly, 1),
                      row.steps[step])
                << "step " << step;
            // The register checks run only after the first step past the initial state, when it
            // succeeded.
            if (step == 0 && row.steps[0] == RUDERIZOR_FRAME_OK) {
                uint64_t pc = 0;
                ASSERT_EQ(ruderizor_async_frame_cursor_get_reg(&cursor, RUDERIZOR_X86_64_RIP, &pc),
                          RUDERIZOR_FRAME_OK);
                EXPECT_EQ(pc, row.returnAddress);
                // The frame-pointer reader knows nothing of the stack pointer.
                uint64_t sp = 0;
                EXPECT_EQ(ruderizor_async_frame_cursor_get_reg(&cursor, RUDERIZOR_X86_64_RSP, &sp),
                          RUDERIZOR_FRAME_NOT_SUPPORTED);
            }
        }
    }
}

TEST(FrameCursor, AFramePointerBelowTheCalleesIsACorruptedFrame) {
    FakeStack stack;
    // The callee's frame pointer is words[4] and the current one is words[2], a lower address, so
    // the current frame is expected to be rejected.
    ruderizor_async_thread_state callee = frame(0x4000, stack.at(4));
    ruderizor_async_thread_state current = frame(0x5000, stack.at(2));
    ruderizor_async_thread_state next;
    EXPECT_EQ(ruderizor_async_frame_read_frame_pointer(getpid(), nullptr, &current, &callee, &next),
              RUDERIZOR_FRAME_BAD_FRAME);
    // A frame pointer of 8 cannot be read, and that must report BAD_FRAME rather than fault.
    ruderizor_async_thread_state unreadable = frame(0x5000, 8);
    EXPECT_EQ(ruderizor_async_frame_read_frame_pointer(getpid(), nullptr, &unreadable, nullptr, &next),
              RUDERIZOR_FRAME_BAD_FRAME);
}

TEST(FrameCursor, ErrorTexts) {
    EXPECT_STREQ(ruderizor_frame_strerror(RUDERIZOR_FRAME_BAD_FRAME), "Corrupted frame");
    EXPECT_STREQ(ruderizor_frame_strerror(RUDERIZOR_FRAME_NO_FRAME), "No frames are available");
    // 8 is a code with no text of its own.
    EXPECT_STREQ(ruderizor_frame_strerror(8), "Unhandled error code");
}

// A captured state walks back through the functions that asked for it, by
// their call-frame data: each level records its own return address.
std::vector<uint64_t> returnAddresses;
// Program counters found by walkCaptured, one per successful cursor step.
std::vector<uint64_t> walked;

// Runs on the captured state, walking it with call-frame data from the freshly synced shared image
// list. It returns 7, and the test expects the capture call to pass that back.
int walkCaptured(ruderizor_async_thread_state* state, void*) {
    ruderizor_async_image_list* images = ruderizor_shared_image_list();
    ruderizor_async_image_list_sync(images);
    ruderizor_async_frame_cursor cursor;
    ruderizor_async_frame_cursor_init(&cursor, getpid(), state, images);
    // The 64-frame cap keeps a runaway walk finite.
    while (walked.size() < 64 && ruderizor_async_frame_cursor_next(&cursor) == RUDERIZOR_FRAME_OK) {
        uint64_t pc = 0;
        ruderizor_async_frame_cursor_get_reg(&cursor, RUDERIZOR_X86_64_RIP, &pc);
        walked.push_back(pc);
    }
    return 7;
}

__attribute__((noinline)) int innermost() {
    returnAddresses.push_back(reinterpret_cast<uint64_t>(__builtin_return_address(0)));
    int result = ruderizor_capture_thread_state(&walkCaptured, nullptr);
    // The empty asm with a memory clobber comes after the call, so the call cannot become a tail
    // call. That keeps the caller's frame and return address on the stack.
    asm volatile("" ::: "memory");
    return result;
}

__attribute__((noinline)) int middle() {
    returnAddresses.push_back(reinterpret_cast<uint64_t>(__builtin_return_address(0)));
    int result = innermost();
    asm volatile("" ::: "memory");
    return result + 1;
}

TEST(FrameCursor, ACapturedStateUnwindsThroughItsCallers) {
    returnAddresses.clear();
    walked.clear();
    // innermost passes 7 through and middle adds 1, giving 8.
    EXPECT_EQ(middle(), 8);
    ASSERT_EQ(returnAddresses.size(), 2u);
    ASSERT_GE(walked.size(), 3u);
    // walked[0] lies in innermost(); its callers' return addresses follow.
    // returnAddresses holds middle's return first, then innermost's.
    EXPECT_EQ(walked[1], returnAddresses[1]);
    EXPECT_EQ(walked[2], returnAddresses[0]);
}

}  // namespace

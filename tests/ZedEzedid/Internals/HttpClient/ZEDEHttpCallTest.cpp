/*
 * Checks ZEDEHttpCall on its own: how a body is encoded and typed, how retry delays are drawn from
 * the default intervals, and how retry timers fire, count and reset on a manual or sleeping clock.
 * One helper builds every call against a fixed loopback URL.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>

#include "ZedEzedid/Internals/HttpClient/ZEDEHttpCall.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/support/ManualTime.h"
#include "tests/support/SleepingTime.h"

namespace {

using namespace zedezedid;

// Byte i is i * 7 truncated to eight bits, so the body varies and equal counts give equal bodies
// to compare.
Data bytes(std::size_t count) {
    Data data(count);
    for (std::size_t i = 0; i < count; ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7);
    }
    return data;
}

Data gunzip(const Data& compressed) {
    z_stream stream{};
    // Window bits 31, that is 15 plus 16, make zlib expect a gzip header and trailer.
    inflateInit2(&stream, 31);
    Data out(1 << 20);
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    // An empty result marks a stream that did not finish within the 1 MiB buffer or was not valid
    // gzip, so the comparison then fails rather than passing on partial data.
    out.resize(result == Z_STREAM_END ? stream.total_out : 0);
    inflateEnd(&stream);
    return out;
}

ZEDEHttpCall call(const std::optional<Data>& data, const std::optional<ZEDEStringDictionary>& headers = {},
                  bool compression = true) {
    return ZEDEHttpCall("https://127.0.0.1/logs", "POST", headers, data, kZEDEDefaultRetryIntervals,
                        compression, nullptr);
}

// 1399 bytes stay as they are and 1400 are compressed, so 1400 is the threshold; with compression
// off even 5000 bytes stay plain, and a call without a body gets no headers at all, not even the
// default type.
TEST(ZEDEHttpCall, BodiesFrom1400BytesAreGzippedAndTypedAsJsonUnlessTyped) {
    auto plain = call(bytes(1399));
    EXPECT_EQ(plain.data, bytes(1399));
    EXPECT_FALSE(plain.headers.contains("Content-Encoding"));
    EXPECT_EQ(plain.headers.at("Content-Type"), "application/json");

    auto compressed = call(bytes(1400));
    EXPECT_EQ(compressed.headers.at("Content-Encoding"), "gzip");
    EXPECT_EQ(gunzip(*compressed.data), bytes(1400));

    EXPECT_EQ(call(bytes(5000), {}, false).data, bytes(5000));

    const auto typed = call(bytes(10), ZEDEStringDictionary{{"Content-Type", "application/x-json-stream"}});
    EXPECT_EQ(typed.headers.at("Content-Type"), "application/x-json-stream");
    const auto empty = call(std::nullopt);
    EXPECT_TRUE(empty.headers.empty());
    EXPECT_FALSE(empty.data);
}

TEST(ZEDEHttpCall, DelaysAreHalfTheIntervalPlusARandomPartBelowIt) {
    auto subject = call(std::nullopt);
    struct Row {
        std::size_t index;
        std::uint32_t low;
        std::uint32_t high;
    };
    // Each row is one interval: 10000 ms gives half, 5000, plus a part below 5000, so 5000 to
    // 9999; the same holds for 300000 and 1200000 ms.
    const Row rows[] = {{0, 5000, 9999}, {1, 150000, 299999}, {2, 600000, 1199999}};
    for (const auto& row : rows) {
        std::uint32_t lowest = UINT32_MAX;
        std::uint32_t highest = 0;
        for (int i = 0; i < 2000; ++i) {
            const auto delay = subject.delayForRetryCount(row.index);
            lowest = std::min(lowest, delay);
            highest = std::max(highest, delay);
        }
        EXPECT_GE(lowest, row.low) << row.index;
        EXPECT_LE(highest, row.high) << row.index;
        // 2000 draws spread over the upper half of the range.
        EXPECT_GT(highest - lowest, (row.high - row.low) / 2) << row.index;
    }
}

class ZEDEHttpCallRetryTest : public zedetest::LoggerFixture {
protected:
    support::ManualTime time;
};

TEST_F(ZEDEHttpCallRetryTest, ARetryFiresOnceAfterItsDelayAndCounts) {
    logEverything();
    auto subject = call(std::nullopt);
    std::atomic<int> fired{0};
    // Starting a timer counts an attempt at once, before it fires, and logs the delay it was
    // given.
    subject.startRetryTimerWithStatusCode(503, 2500, [&] { ++fired; });
    EXPECT_EQ(subject.retryCount(), 1);
    EXPECT_EQ(
        log.containing("Call attempt #0 failed with status code: 503, it will be retried in 2500 ms.").size(),
        1u);
    // 2.499 s leaves the 2500 ms delay one millisecond short.
    platform::MainLoop::advance(2.499);
    EXPECT_EQ(fired.load(), 0);
    platform::MainLoop::advance(0.001);
    EXPECT_TRUE(platform::MainLoop::runUntil([&] { return fired.load() == 1; }));

    // Two more starts bring the count to three, which hasReachedMaxRetries reports as reached;
    // these timers get no explicit delay, so they use drawn ones.
    subject.startRetryTimerWithStatusCode(503, std::nullopt, [&] { ++fired; });
    subject.startRetryTimerWithStatusCode(503, std::nullopt, [&] { ++fired; });
    EXPECT_TRUE(subject.hasReachedMaxRetries());
    subject.resetRetry();
    EXPECT_EQ(subject.retryCount(), 0);
    EXPECT_FALSE(subject.hasReachedMaxRetries());
    // Retry counts 1 and 2 draw at most 299999 and 1199999 ms, both under 2000 s, yet neither
    // pending timer fires, so resetRetry also drops timers still waiting.
    platform::MainLoop::advance(2000);
    EXPECT_FALSE(platform::MainLoop::runUntil([&] { return fired.load() > 1; }, 0.05));
}

TEST(ZEDEHttpCall, ARetryDueWhileTheMachineSleptGoesOutOnWaking) {
    support::SleepingTime time;
    auto subject = call(std::nullopt);
    // The lambda owns the counter through the shared pointer, so a late firing still has it to
    // touch.
    auto fired = std::make_shared<std::atomic<int>>(0);
    // The timer is due after 600 s; sleeping 601 s passes that point while the machine is asleep,
    // and the retry must still go out on waking.
    subject.startRetryTimerWithStatusCode(503, 600000, [fired] { ++*fired; });
    time.sleep(601);
    EXPECT_TRUE(platform::MainLoop::runUntil([&] { return fired->load() == 1; }, 10.0));
}

}  // namespace

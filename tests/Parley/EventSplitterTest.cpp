#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "Parley/EventSplitter.h"

namespace {

using parley::EventSplitter;

// Feeds `pieces` one after the other and lists what came out ("!" for an
// event that is not UTF-8).
std::vector<std::string> split(const std::vector<std::string>& pieces) {
    std::vector<std::string> events;
    EventSplitter splitter(
        {[&](std::string_view event) { events.emplace_back(event); }, [&] { events.emplace_back("!"); }});
    for (const auto& piece : pieces) {
        splitter.append({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
    }
    splitter.finish();
    return events;
}

TEST(EventSplitter, CutsEventsAsTheServiceWritesThem) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"two events", "data: {\"a\":1}\n\ndata: {\"b\":2}\n\n", {"{\"a\":1}", "{\"b\":2}"}},
        {"an event then the marker", "data: {\"a\":1}\n\ndata: [DONE]\n\n", {"{\"a\":1}", "[DONE]"}},
        {"the bare marker", "[DONE]", {"[DONE]"}},
        {"no data: at all", "{\"error\":{\"message\":\"m\"}}\n", {"{\"error\":{\"message\":\"m\"}}"}},
        {"events without blank lines", "data:{\"a\":1}data:{\"b\":2}", {"{\"a\":1}", "{\"b\":2}"}},
        {"carriage returns", "data: 1\r\n\r\ndata: 2\r\n\r\n", {"1", "2"}},
        {"leading and keep-alive blank lines", "\n\ndata: 1\n\n\n\n \n\ndata: 2\n\n", {"1", "2"}},
        {"an unfinished tail", "data: 1\n\ndata: {\"b\":", {"1", "{\"b\":"}},
        {"bytes that are not UTF-8", "data: \xff\n\ndata: ok\n\n", {"!", "ok"}},
        {"a line break inside one event", "data: {\"a\":\n1}\n\n", {"{\"a\":\n1}"}},
        {"data: inside a JSON string",
         "data: {\"choices\":[{\"delta\":{\"content\":\"metadata: x\"}}]}\n\n",
         {"{\"choices\":[{\"delta\":{\"content\":\"metadata: x\"}}]}"}},
        {"data: after an escaped quote",
         "data: {\"c\":\"a \\\"data: b\\\\\"}data: 2",
         {"{\"c\":\"a \\\"data: b\\\\\"}", "2"}},
        {"a string left open ends with its line",
         "data: {\"a\":\"open\ndata: {\"b\":2}\n\n",
         {"{\"a\":\"open", "{\"b\":2}"}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split({c.body}), c.events) << c.name;
    }
}

TEST(EventSplitter, TheCutsOfTheNetworkDoNotMatter) {
    const std::string body =
        "data: {\"content\":\"caf\xc3\xa9\"}\n\ndata: {\"content\":\"\xe2\x9c\x93\xf0\x9f\x98\x80\"}\r\n\r\n"
        "data: {\"content\":\"data\"}\n \n\ndata: {\"content\":\"the \\\"data:\\\" field\"}\n\n"
        "data: [DONE]\n\n";
    const auto whole = split({body});
    ASSERT_EQ(whole.size(), 5U);
    for (std::size_t first = 0; first <= body.size(); ++first) {
        EXPECT_EQ(split({body.substr(0, first), body.substr(first)}), whole) << first;
        for (std::size_t second = first; second <= body.size(); second += 5) {
            EXPECT_EQ(split({body.substr(0, first), body.substr(first, second - first), body.substr(second)}),
                      whole)
                << first << "," << second;
        }
    }
    std::vector<std::string> bytes;
    for (const char c : body) {
        bytes.emplace_back(1, c);
    }
    EXPECT_EQ(split(bytes), whole);
}

// What came out of a splitter: the sizes of the events and the count of unreadable ones.
struct Outcome {
    std::vector<std::size_t> eventSizes;
    int unreadable = 0;
};

// Feeds `length` bytes of one event without an end, in the pieces a network read
// gives, then `tail` one byte at a time, then finishes.
Outcome splitLongEvent(std::size_t length, const std::string& tail) {
    Outcome outcome;
    EventSplitter splitter({[&](std::string_view event) { outcome.eventSizes.push_back(event.size()); },
                            [&] { ++outcome.unreadable; }});
    const std::string piece(16 * 1024, 'x');
    for (std::size_t fed = 0; fed < length; fed += piece.size()) {
        splitter.append(
            {reinterpret_cast<const std::uint8_t*>(piece.data()), std::min(piece.size(), length - fed)});
    }
    for (const char c : tail) {
        splitter.append({reinterpret_cast<const std::uint8_t*>(&c), 1});
    }
    splitter.finish();
    return outcome;
}

TEST(EventSplitter, AnEventPastTheLimitIsReportedOnceAndDropped) {
    constexpr std::size_t kLimit = EventSplitter::kMaxEventBytes;
    struct Case {
        const char* name;
        std::size_t length;
        std::string tail;
        std::vector<std::size_t> eventSizes;
        int unreadable;
    };
    const Case cases[] = {
        {"within the limit", kLimit - 16, "\n\ndata: ok\n\n", {kLimit - 16, 2}, 0},
        {"one byte past it and never ended", kLimit + 1, "", {}, 1},
        {"one byte past it, then a blank line", kLimit + 1, "\n\ndata: ok\n\n", {2}, 1},
        {"past the limit, then the next data:", kLimit + 3, "data: ok\n\n", {2}, 1},
    };
    for (const auto& c : cases) {
        const auto outcome = splitLongEvent(c.length, c.tail);
        EXPECT_EQ(outcome.eventSizes, c.eventSizes) << c.name;
        EXPECT_EQ(outcome.unreadable, c.unreadable) << c.name;
    }
}

// The processor time this thread has used so far, in seconds: unlike the clock on
// the wall it does not grow while other programs have the processor.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TEST(EventSplitter, ABodyWithoutLineFeedsTakesTimeInProportionToItsLength) {
    // Searching all that is held again at each piece took 12 to 19 s here;
    // reading each byte once takes under 0.2 s, which leaves room for a
    // build with checks or a slow machine.
    const double began = threadSeconds();
    const auto outcome = splitLongEvent(32 * 1024 * 1024, "");
    EXPECT_LT(threadSeconds() - began, 6.0);
    EXPECT_EQ(outcome.unreadable, 1);
}

}  // namespace

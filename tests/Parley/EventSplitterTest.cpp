#include <gtest/gtest.h>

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
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split({c.body}), c.events) << c.name;
    }
}

TEST(EventSplitter, TheCutsOfTheNetworkDoNotMatter) {
    const std::string body =
        "data: {\"content\":\"caf\xc3\xa9\"}\n\ndata: {\"content\":\"\xe2\x9c\x93\xf0\x9f\x98\x80\"}\r\n\r\n"
        "data: {\"content\":\"data\"}\n \n\ndata: [DONE]\n\n";
    const auto whole = split({body});
    ASSERT_EQ(whole.size(), 4U);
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

}  // namespace

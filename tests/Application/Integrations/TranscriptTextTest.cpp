/*
 * Checks transcriptText against a table of cases. With a negative interval each entry becomes its
 * own line stamped to the millisecond. Otherwise words are grouped into paragraphs stamped with
 * the start of their interval, where 0 reads as ten seconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Application/Integrations/TranscriptText.h"

namespace {

using Words = scrivloom::Transcriber::Words;

TEST(TranscriptText, LinesPerSegmentOrParagraphsPerInterval) {
    // Times 1.2 and 4.0 fall in the 0 to 10 second group and 12.5 in the 10 to 20 group, so ten
    // seconds gives two paragraphs and sixty gives one. In the hours row, 90000 seconds is 25
    // hours and shows as 01:00:00.
    const std::vector<Words> spoken = {{"Hello", 1.2, 0.3}, {"world", 4.0, 0.3}, {"again", 12.5, 0.3}};
    const struct {
        const char* name;
        std::optional<std::vector<Words>> segments;
        std::int64_t interval;
        QString expected;
    } cases[] = {
        {"no segments", std::nullopt, 10, ""},
        {"empty list", std::vector<Words>{}, 10, ""},
        {"ten seconds", spoken, 10, "00:00:00: Hello world \n\n00:00:10: again \n\n"},
        {"unset reads as ten", spoken, 0, "00:00:00: Hello world \n\n00:00:10: again \n\n"},
        {"one minute", spoken, 60, "00:00:00: Hello world again \n\n"},
        {"one line each", std::vector<Words>{{"Hello", 1.5, 0.2}}, -1, "00:00:01.500 Hello\n"},
        {"milliseconds are cut, not rounded", std::vector<Words>{{"x", 2.9999, 0}}, -1, "00:00:02.999 x\n"},
        {"groups in time order, equal times in list order",
         std::vector<Words>{{"late", 25, 0}, {"b", 3, 0}, {"a", 2, 0}, {"a2", 2, 0}}, 10,
         "00:00:00: a a2 b \n\n00:00:20: late \n\n"},
        {"hours start again after a day", std::vector<Words>{{"x", 90000, 0}}, 60, "01:00:00: x \n\n"},
        {"a time that is no number counts as the start",
         std::vector<Words>{{"x", std::nan(""), 0}, {"y", std::numeric_limits<double>::infinity(), 0}}, 10,
         "00:00:00: x y \n\n"},
    };
    // The row name goes into the failure message, so a failing case can be found without a
    // debugger.
    for (const auto& c : cases) {
        EXPECT_EQ(scrivloom::transcriptText(c.segments, c.interval), c.expected) << c.name;
    }
}

}  // namespace

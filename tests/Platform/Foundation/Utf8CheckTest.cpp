/*
 * Checks, row by row, that utf8SequenceLength gives the byte length of the one well-formed UTF-8
 * sequence starting at an offset, or zero when it is refused. It also checks that isWellFormedUtf8
 * accepts the text from that offset exactly when that length is nonzero.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Foundation/Utf8Check.h"

namespace {

TEST(Utf8Check, MeasuresWellFormedSequencesAndRefusesTheRest) {
    const struct {
        const char* what;
        std::string text;
        // Byte offset where the measured sequence starts; only the row with an ASCII byte in front
        // uses 1.
        std::size_t at;
        // Expected length in bytes, where zero means refused.
        std::size_t length;
    } rows[] = {
        {"ASCII", "a", 0, 1},
        {"two bytes", "\xC3\xA9", 0, 2},
        {"three bytes, after ASCII", "a\xE2\x82\xAC", 1, 3},
        {"four bytes", "\xF0\x9F\x98\x80", 0, 4},
        {"last before the surrogates", "\xED\x9F\xBF", 0, 3},
        {"first after the surrogates", "\xEE\x80\x80", 0, 3},
        {"last code point", "\xF4\x8F\xBF\xBF", 0, 4},
        {"lone high surrogate", "\xED\xA0\x80", 0, 0},
        {"lone low surrogate", "\xED\xBF\xBF", 0, 0},
        {"overlong two bytes", "\xC1\xBF", 0, 0},
        {"overlong three bytes", "\xE0\x9F\xBF", 0, 0},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0, 0},
        {"past the last code point", "\xF4\x90\x80\x80", 0, 0},
        {"no such lead", "\xF5\x80\x80\x80", 0, 0},
        {"stray continuation", "\x80", 0, 0},
        {"cut short by the end", "\xE2\x82", 0, 0},
        {"continuation missing", "\xE2\x82z", 0, 0},
    };
    for (const auto& row : rows) {
        // The row's name is streamed into each failure so the failing case can be told apart.
        EXPECT_EQ(platform::utf8SequenceLength(row.text, row.at), row.length) << row.what;
        // Each row's sequence is all the text from `at` on.
        EXPECT_EQ(platform::isWellFormedUtf8(std::string_view(row.text).substr(row.at)), row.length != 0)
            << row.what;
    }
}

}  // namespace

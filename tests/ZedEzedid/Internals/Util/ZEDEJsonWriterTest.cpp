/*
 * Checks ZEDEJsonWriter, which builds JSON text directly, against ZEDEJsonText of the equal
 * ZEDEJson tree, which is taken as the reference. String escaping is compared over hand-picked
 * UTF-8 edge cases, every one- and two-byte string, and random bytes from the ranges where
 * decoding branches. It is also compared for special bytes at every offset around the sixteen-byte
 * ASCII blocks and the overlapping loads used for short strings. Whole trees, string lists and
 * dictionaries, and a hand-written sequence of begin, put and end calls check structure and comma
 * placement.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDEJsonWriter.h"

namespace {

using namespace zedezedid;

// The writer's text of one string value beside the tree's.
void expectSameString(const std::string& value) {
    ZEDEJsonWriter writer;
    writer.writeString(value);
    // ASSERT stops at the first mismatch, which matters because the loops below call this tens of
    // thousands of times; the bytes are printed escaped since they may not be printable.
    ASSERT_EQ(writer.text(), ZEDEJsonText(ZEDEJson(value))) << "bytes: " << ::testing::PrintToString(value);
}

TEST(ZEDEJsonWriterTest, StringsComeOutAsTheTreePrintsThem) {
    const std::vector<std::string> cases = {
        "",
        "plain text",
        "a/b and a\\/b",
        "quote \" backslash \\",
        "\b\t\n\f\r",
        std::string("nul \0 inside", 12),
        "\x01\x1f\x7f",
        "Gr\xC3\xBC\xC3\x9F"
        "e, \xE4\xB8\xAD\xE6\x96\x87, \xF0\x9F\x98\x80",
        "\xEF\xBB\xBF"
        "byte order mark",
        "\xEF\xBF\xBF and \xF4\x8F\xBF\xBF",  // the largest code points
        "\xED\xA0\x80",                       // a lone high surrogate
        "\xED\xBF\xBF",                       // a lone low surrogate
        "\xED\xA0\xBD\xED\xB8\x80",           // a surrogate pair, encoded one by one
        "\xC0\xAF",                           // overlong "/"
        "\xE0\x80\xAF",                       // overlong, three bytes
        "\xF0\x80\x80\xAF",                   // overlong, four bytes
        "\xF4\x90\x80\x80",                   // above U+10FFFF
        "\xF5\x80\x80\x80",
        "\x80 lone continuation",
        "cut short \xE4\xB8",
        "cut short \xF0\x9F\x98",
        "\xE4\xB8 cut short in the middle",
        "\xC3\x28",
        "\xFF\xFE",
        "mixed \xE4\xB8\xAD \xFF \"\n\x80",
    };
    for (const auto& value : cases) {
        expectSameString(value);
    }
}

// 256 single-byte and 65,536 two-byte strings pair every lead byte with every possible second
// byte, so every two-byte truncated or invalid start is met.
TEST(ZEDEJsonWriterTest, EveryStringOfOneOrTwoBytesComesOutAsTheTreePrintsIt) {
    for (int first = 0; first < 256; ++first) {
        expectSameString(std::string(1, static_cast<char>(first)));
        for (int second = 0; second < 256; ++second) {
            expectSameString(std::string{static_cast<char>(first), static_cast<char>(second)});
        }
    }
}

TEST(ZEDEJsonWriterTest, RandomByteStringsComeOutAsTheTreePrintsThem) {
    // Bytes drawn mostly from the ranges where UTF-8 decoding decides something.
    const std::vector<unsigned char> interesting = {
        0x00, 0x09, 0x1F, 0x20, 0x22, 0x2F, 0x41, 0x5C, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
        0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF};
    // A fixed seed makes the 20,000 random strings the same on every run, so a failure can be
    // reproduced.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, interesting.size() - 1);
    // Up to eight bytes is room for a four-byte sequence with neighbours on both sides.
    std::uniform_int_distribution<int> length(1, 8);
    for (int round = 0; round < 20000; ++round) {
        std::string value;
        for (int i = length(random); i > 0; --i) {
            value += static_cast<char>(interesting[pick(random)]);
        }
        expectSameString(value);
    }
}

// Plain ASCII is looked at sixteen bytes at a time: a byte that needs care
// must be found wherever it falls in or after such a block.
TEST(ZEDEJsonWriterTest, ASpecialByteAfterAnyRunOfPlainTextComesOutAsTheTreePrintsIt) {
    const std::vector<std::string> specials = {std::string(1, '\0'), "\x1F",         "\"",   "\\",  "\x7F",
                                               "\xC3\xA9",           "\xED\xA0\x80", "\x80", "\xFF"};
    // Runs of 0 to 49 bytes put the special byte at every offset of the first four sixteen-byte
    // blocks; for example, run 17 puts it at offset 1 of the second block and run 49 at offset 1
    // of the fourth.
    for (std::size_t run = 0; run <= 49; ++run) {
        const std::string plain(run, 'a');
        for (const auto& special : specials) {
            expectSameString(plain + special);
            // A tail of b's and a newline also puts plain text and a second escape after the
            // special byte.
            expectSameString(plain + special + std::string(run, 'b') + "\n");
        }
        // The plain run alone checks that no escape is added when nothing needs care.
        expectSameString(plain);
    }
}

// Short strings are judged from a few loads that overlap: a byte that needs
// care must be found at every position of every length.
TEST(ZEDEJsonWriterTest, ASpecialByteAnywhereInAShortStringComesOutAsTheTreePrintsIt) {
    const std::vector<char> specials = {'\0', '\x1F', '"', '\\', '\x7F', '\x80', '\xC3', '\xFF'};
    // Every length from 1 to 40 with the special byte at each position; for example, length 5 and
    // position 4 puts it in the last byte.
    for (std::size_t length = 1; length <= 40; ++length) {
        for (std::size_t position = 0; position < length; ++position) {
            for (const char special : specials) {
                std::string value(length, 'a');
                value[position] = special;
                expectSameString(value);
            }
        }
    }
}

TEST(ZEDEJsonWriterTest, TreesComeOutAsTheTreePrintsThem) {
    ZEDEJson nested = ZEDEJson::object();
    // Keys are inserted out of order, so the writer must follow the tree's own member order.
    nested["z"] = "first";
    nested["a"] = ZEDEJson::array({1, -2, "three", nullptr, true, false});
    nested["empty object"] = ZEDEJson::object();
    nested["empty array"] = ZEDEJson::array();
    nested["deeper"] = ZEDEJson::object();
    // A key holding non-ASCII bytes and a newline checks key escaping inside nested containers.
    nested["deeper"]["\xE4\xB8\xAD\n"] =
        ZEDEJson::array({ZEDEJson::object(), ZEDEJson::array({ZEDEJson::array()})});
    // These include the 64-bit signed and unsigned extremes, negative zero and the smallest
    // subnormal; NaN and infinity have no JSON literal, so whatever the tree prints for them is
    // the expectation.
    const std::vector<ZEDEJson> cases = {
        nullptr,
        true,
        0,
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::uint64_t>::max(),
        0.1,
        -0.0,
        1.0,
        1e300,
        5e-324,
        123456789.125,
        std::nan(""),
        std::numeric_limits<double>::infinity(),
        "text \x80",
        nested,
        ZEDEJson::array({nested, 2.5, "\x01"}),
    };
    for (const auto& value : cases) {
        ZEDEJsonWriter writer;
        writer.writeJson(value);
        // dump() names the failing value in the failure message.
        EXPECT_EQ(writer.text(), ZEDEJsonText(value)) << value.dump();
    }
}

TEST(ZEDEJsonWriterTest, StringListsAndDictionariesComeOutAsTheTreePrintsThem) {
    struct Row {
        std::vector<std::string> list;
        ZEDEStringDictionary dictionary;
    };
    // The rows are both empty, unsorted dictionary keys, strings needing escapes, and invalid
    // UTF-8 in lists, keys and values.
    const std::vector<Row> rows = {
        {{}, {}},
        {{"Analytics", "Crashes", "7"}, {{"b", "2"}, {"a", "1"}}},
        {{"", "quote \" and \\", "\n\x01", "\xE4\xB8\xAD"}, {{"", ""}, {"key \"\t", "value \x1F"}}},
        {{"broken \xFF", "\xED\xA0\x80"}, {{"\xC3\x28", "\x80"}, {"plain", "\xF0\x9F\x98\x80"}}},
    };
    for (const auto& row : rows) {
        ZEDEJsonWriter writer;
        writer.beginObject();
        writer.putStrings("list", row.list);
        writer.putStringDictionary("dictionary", row.dictionary);
        // A member after both collections checks the comma that follows a closing bracket or
        // brace.
        writer.putNumber("after", 1);
        writer.endObject();
        ZEDEJson tree = ZEDEJson::object();
        // ZEDEJsonTreeMembers offers the same put calls over a tree object, so one call sequence
        // builds both sides.
        ZEDEJsonTreeMembers members(tree);
        members.putStrings("list", row.list);
        members.putStringDictionary("dictionary", row.dictionary);
        members.putNumber("after", 1);
        EXPECT_EQ(writer.text(), ZEDEJsonText(tree));
    }
}

TEST(ZEDEJsonWriterTest, MembersAndElementsAreSeparatedByCommasOnly) {
    ZEDEJsonWriter writer;
    writer.beginObject();
    writer.putString("s", "");
    writer.putNumber("n", -7);
    writer.putBool("b", false);
    writer.putJson("o", ZEDEJson::object());
    writer.key("list");
    writer.beginArray();
    writer.writeString("");
    writer.beginObject();
    writer.endObject();
    writer.beginArray();
    writer.endArray();
    writer.writeNumber(0);
    writer.endArray();
    writer.endObject();
    // Each empty member and empty nested container gets exactly one comma between siblings and
    // none after an opening or before a closing bracket.
    EXPECT_EQ(writer.text(), R"({"s":"","n":-7,"b":false,"o":{},"list":["",{},[],0]})");
}

}  // namespace

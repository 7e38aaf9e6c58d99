/*
 * Tests the property-list writer and reader in three ways: against each other, against fixed
 * expected text, and against Python's plistlib when python3 is installed. Most tests build a
 * value, write it with toXml or writeFileAtomically, read it back with parseXml or readFile, and
 * compare the two. Others feed hand-written XML from case tables to check what is accepted, what
 * is refused and with which message. KeptData collects the <data> bytes a reader hands out, and
 * slicesOf feeds a writer data a few bytes at a time. The nesting test runs its reads in a
 * separate process on a small stack.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/PropertyList.h"
#include "tests/Platform/Foundation/PlistTestSupport.h"
#include "tests/Platform/Foundation/Python.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/SmallStack.h"
#include "tests/support/TempDir.h"

namespace {

using namespace plisttest;
namespace PropertyList = platform::PropertyList;
using ::testing::HasSubstr;

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// Byte i is seed + 7·i, modulo 256, so the same call always gives the same bytes. For example,
// bytes(3) is 0, 7, 14, which Base64 writes as AAcO in the layout test.
PlistData bytes(std::size_t count, std::uint8_t seed = 0) {
    PlistData data(count);
    for (std::size_t i = 0; i < count; ++i) {
        data[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    return data;
}

// Wraps `value` in `depth` single-element arrays.
PlistValue buried(PlistValue value, int depth) {
    // Depth 0 returns the value unchanged. Each further step moves the whole value into a fresh
    // one-element array, so depth 10 gives ten levels of arrays around it.
    for (int i = 0; i < depth; ++i) {
        value = PlistArray{std::move(value)};
    }
    return value;
}

std::string document(std::string_view body) {
    // There is no break between the header and the body, but there is one before the closing tag,
    // which matches what toXml writes around a root value.
    return std::string(kHeader) + std::string(body) + "\n</plist>\n";
}

// One value of every kind, nested, with the awkward cases of each.
PlistValue everything() {
    constexpr auto kInt64Max = std::numeric_limits<std::int64_t>::max();
    constexpr auto kInt64Min = std::numeric_limits<std::int64_t>::min();
    // The keys are listed in no particular order because the writer sorts them. The values cover:
    // markup and a literal ]]>, whitespace to be kept, the int64 extremes, the smallest subnormal
    // and the largest finite double, negative zero, infinity, the epoch, a date before 1970, empty
    // and one-byte data, empty containers, a value ten arrays deep, and a non-ASCII key.
    return PlistDict{
        {"string", "plain"},
        {"unicode", "Grüße, 東京, 👋, ǅ"},
        {"markup", "a & b < c > d ]]> \"quoted\" 'single' &amp;"},
        {"whitespace", "  leading, trailing\t\n\n"},
        {"empty", ""},
        {"integer", 42},
        {"negative", -7},
        {"largest", kInt64Max},
        {"smallest", kInt64Min},
        {"real", 2.5},
        {"third", 1.0 / 3.0},
        {"whole", 100.0},
        {"tiny", 5e-324},
        {"huge", 1.7976931348623157e308},
        {"negativeZero", -0.0},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"yes", true},
        {"no", false},
        {"date", at(2026, 12, 12, 17, 50, 0)},
        {"epoch", PlistDate{}},
        {"old", at(1901, 2, 3, 4, 5, 6)},
        {"data", bytes(200)},
        {"emptyData", PlistData{}},
        {"oneByte", bytes(1, 250)},
        {"array", PlistArray{1, "two", 3.0, PlistArray{}, PlistDict{}, false}},
        {"emptyArray", PlistArray{}},
        {"emptyDict", PlistDict{}},
        {"deep", buried(PlistDict{{"data", bytes(40, 3)}, {"text", "bottom"}}, 10)},
        {"ключ", "non-ASCII key"},
        {"Zebra", "upper case sorts before lower case"},
    };
}

TEST(PropertyList, EveryKindOfValueReadsBackAsWritten) {
    const PlistValue original = everything();
    std::string error;
    const auto parsed = PropertyList::parseXml(PropertyList::toXml(original), &error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_EQ(*parsed, original);
    // -0.0 compares equal to 0.0, so the comparison above cannot tell them apart; the sign bit is
    // checked separately here.
    EXPECT_TRUE(std::signbit(*parsed->get<PlistDict>()->at("negativeZero").get<double>()));
}

TEST(PropertyList, EveryKindOfValueReadsBackAsTheRootToo) {
    const PlistValue all = everything();
    // Each value is written as the root of its own document. This checks that no kind of value
    // needs a surrounding dict or array to be written and read back.
    for (const auto& [key, value] : *all.get<PlistDict>()) {
        const auto parsed = PropertyList::parseXml(PropertyList::toXml(value));
        ASSERT_TRUE(parsed.has_value()) << key;
        EXPECT_EQ(*parsed, value) << key;
    }
}

TEST(PropertyList, WritesTheStandardLayout) {
    const PlistValue value = PlistDict{
        {"b", PlistArray{1, true, PlistDict{}}},
        {"a", "x & y"},
        {"c",
         PlistDict{{"d", bytes(3)}, {"e", at(2026, 12, 12, 17, 50, 0)}, {"f", 0.5}, {"g", PlistArray{}}}},
    };
    // The keys come out as a, b, c although they were given as b, a, c. Each level is indented by
    // one tab, empty containers self-close as <dict/> and <array/>, and the Base64 lines of <data>
    // carry the same indent as their element.
    EXPECT_EQ(PropertyList::toXml(value), document("<dict>\n"
                                                   "\t<key>a</key>\n"
                                                   "\t<string>x &amp; y</string>\n"
                                                   "\t<key>b</key>\n"
                                                   "\t<array>\n"
                                                   "\t\t<integer>1</integer>\n"
                                                   "\t\t<true/>\n"
                                                   "\t\t<dict/>\n"
                                                   "\t</array>\n"
                                                   "\t<key>c</key>\n"
                                                   "\t<dict>\n"
                                                   "\t\t<key>d</key>\n"
                                                   "\t\t<data>\n"
                                                   "\t\tAAcO\n"
                                                   "\t\t</data>\n"
                                                   "\t\t<key>e</key>\n"
                                                   "\t\t<date>2026-12-12T17:50:00Z</date>\n"
                                                   "\t\t<key>f</key>\n"
                                                   "\t\t<real>0.5</real>\n"
                                                   "\t\t<key>g</key>\n"
                                                   "\t\t<array/>\n"
                                                   "\t</dict>\n"
                                                   "</dict>"));
}

// The lengths of the Base64 lines of the first <data> element in `xml`,
// after checking that each is indented like the element.
std::vector<std::size_t> dataLineLengths(const std::string& xml) {
    std::vector<std::size_t> lengths;
    // Only the first <data> element is examined, and it must be followed by a line break. The
    // indent is the text between the line break before the element and the element itself.
    const auto open = xml.find("<data>\n");
    const auto indentStart = xml.rfind('\n', open) + 1;
    const std::string indent = xml.substr(indentStart, open - indentStart);
    // 7 is the length of "<data>\n", so line starts at the first Base64 line.
    auto line = open + 7;
    // The loop stops at the first line whose text after the indent is </data>, so empty data gives
    // no lengths. end is the line break that closes the current line.
    for (auto end = xml.find('\n', line); xml.compare(line + indent.size(), 7, "</data>") != 0;
         line = end + 1, end = xml.find('\n', line)) {
        EXPECT_EQ(xml.substr(line, indent.size()), indent);
        // Each length is measured without the indent, so it counts only Base64 characters.
        lengths.push_back(end - line - indent.size());
    }
    return lengths;
}

// Base64 writes 3 bytes as 4 characters. At the top level, 76 columns hold 57 bytes, so 120 bytes
// give lines of 57, 57 and 6 bytes: 76, 76 and 8 characters. One tab counts as 8 columns, leaving
// 68 columns, or 51 bytes: 68, 68 and 24. Nine tabs use 72 columns and leave 4, so the floor of 16
// columns applies: 12 bytes a line, and 30 bytes give 16, 16 and 8.
TEST(PropertyList, WrapsDataAtSeventySixColumnsCountingTabsAsEight) {
    using Lengths = std::vector<std::size_t>;
    // Top level: 76 columns, 57 bytes a line.
    EXPECT_EQ(dataLineLengths(PropertyList::toXml(bytes(120))), (Lengths{76, 76, 8}));
    // One tab in: 68 columns, 51 bytes a line.
    EXPECT_EQ(dataLineLengths(PropertyList::toXml(PlistArray{bytes(120)})), (Lengths{68, 68, 24}));
    // Deep down, never fewer than 16 columns.
    EXPECT_EQ(dataLineLengths(PropertyList::toXml(buried(bytes(30), 9))), (Lengths{16, 16, 8}));
    // Empty data is written with no Base64 line between its tags.
    EXPECT_EQ(dataLineLengths(PropertyList::toXml(bytes(0))), Lengths{});
}

struct RealCase {
    double value;
    std::string_view text;
};

// The writer gives the shortest digits that read back exactly, as in the sixteen threes of 1/3.
// The cases mark the switch points. Whole values keep a trailing ".0". 1e15 is still written out
// in full, while 1e16 takes an exponent. 0.0001 stays plain, while 0.00001 becomes 1e-05. The
// non-finite values are written as inf, -inf and nan.
TEST(PropertyList, WritesRealsInTheirShortestExactForm) {
    const RealCase cases[] = {
        {1.0, "1.0"},
        {100.0, "100.0"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {-0.0, "-0.0"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-1.5e300, "-1.5e+300"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(PropertyList::toXml(value), document("<real>" + std::string(text) + "</real>"));
    }
}

TEST(PropertyList, ManyRealsReadBackBitForBit) {
    // A fixed seed gives the same 5000 patterns on every run, with random signs, exponents and
    // mantissas, subnormals included.
    std::mt19937_64 random(20261212);
    PlistArray reals;
    std::vector<std::uint64_t> patterns;
    while (reals.size() < 5000) {
        const std::uint64_t bits = random();
        const double value = std::bit_cast<double>(bits);
        // NaNs are skipped because this test compares bit patterns; NaN is checked separately in
        // the next test.
        if (!std::isnan(value)) {
            reals.emplace_back(value);
            patterns.push_back(bits);
        }
    }
    const auto parsed = PropertyList::parseXml(PropertyList::toXml(reals));
    ASSERT_TRUE(parsed.has_value());
    const auto& items = *parsed->get<PlistArray>();
    ASSERT_EQ(items.size(), patterns.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        ASSERT_TRUE(items[i].is<double>());
        // Bit patterns are compared rather than values, so a lost sign of zero or a last mantissa
        // bit that differs still fails.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*items[i].get<double>()), patterns[i]) << i;
    }
}

TEST(PropertyList, NotANumberReadsBackAsNotANumber) {
    const auto parsed = PropertyList::parseXml(PropertyList::toXml(std::nan("")));
    ASSERT_TRUE(parsed.has_value());
    // Only that the value is a NaN is checked, not which NaN pattern it has.
    EXPECT_TRUE(std::isnan(*parsed->get<double>()));
}

TEST(PropertyList, DatesDropFractionsOfASecond) {
    const PlistDate date = at(2026, 12, 12, 17, 50, 0) + std::chrono::milliseconds(999);
    EXPECT_EQ(PropertyList::toXml(date), document("<date>2026-12-12T17:50:00Z</date>"));
    // Fractions are dropped toward the earlier second, also before the epoch. One millisecond
    // before 1960 is written as 23:59:59 on the day before, not as midnight.
    const PlistDate before = at(1960, 1, 1, 0, 0, 0) - std::chrono::milliseconds(1);
    EXPECT_EQ(PropertyList::toXml(before), document("<date>1959-12-31T23:59:59Z</date>"));
}

// A \r is written as the reference &#13;, because XML parsers turn a raw \r or \r\n into \n and
// the reference keeps it through the read. Characters XML cannot hold are replaced by U+FFFD, in
// keys as well as values. These are control characters, NUL, and bytes that are not valid UTF-8.
// In these cases each bad byte gets its own replacement: "\xc3\x28" gives one U+FFFD and then "(",
// and the four-byte sequence gives four.
TEST(PropertyList, StringsKeepCarriageReturnsAndReplaceWhatXmlCannotHold) {
    const PlistDict value{
        {"crlf", "one\r\ntwo\rthree"},
        {"control", std::string("a\x01"
                                "b\x1f"
                                "c\0d",
                                7)},
        {"notUtf8", "caf\xe9 \xc3\x28 \xed\xa0\x80 \xf4\x90\x80\x80!"},
        {std::string("key\x02"), "odd key"},
    };
    const std::string xml = PropertyList::toXml(value);
    EXPECT_THAT(xml, HasSubstr("<string>one&#13;\ntwo&#13;three</string>"));
    const auto parsed = PropertyList::parseXml(xml);
    ASSERT_TRUE(parsed.has_value());
    const auto& dict = *parsed->get<PlistDict>();
    EXPECT_EQ(dict.at("crlf"), PlistValue("one\r\ntwo\rthree"));
    EXPECT_EQ(dict.at("control"), PlistValue("a\uFFFDb\uFFFDc\uFFFDd"));
    EXPECT_EQ(dict.at("notUtf8"),
              PlistValue("caf\uFFFD \uFFFD( \uFFFD\uFFFD\uFFFD \uFFFD\uFFFD\uFFFD\uFFFD!"));
    EXPECT_EQ(dict.at("key\uFFFD"), PlistValue("odd key"));
}

TEST(PropertyList, NothingInsideContainersIsLeftOut) {
    // A PlistValue that holds nothing is left out when written. A dictionary drops its key along
    // with it, and an array drops the element, so "list" shrinks from two entries to one.
    const PlistValue value =
        PlistDict{{"kept", 1}, {"gone", PlistValue()}, {"list", PlistArray{PlistValue(), 2}}};
    const auto parsed = PropertyList::parseXml(PropertyList::toXml(value));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, PlistValue(PlistDict{{"kept", 1}, {"list", PlistArray{2}}}));
}

struct ReadCase {
    std::string_view name;
    std::string_view xml;
    PlistValue expected;
};

TEST(PropertyList, ReadsTheFormsOtherWritersUse) {
    // These are forms the writer never produces but the reader still takes: spaces inside values,
    // a + sign, hex integers, reals with no leading digit or with no point, spelled-out and
    // upper-case infinity, a real too large becoming infinity, wrapped or unpadded Base64, empty
    // elements, CDATA, character references, comments, a document declared as ISO-8859-1, and a
    // repeated key, where the last value wins.
    const ReadCase cases[] = {
        {"bare root", "<string>x</string>", "x"},
        {"no declaration", "<plist version=\"1.0\"><integer>1</integer></plist>", 1},
        {"spaced integer", "<plist><integer> 12 </integer></plist>", 12},
        {"plus sign", "<plist><integer>+12</integer></plist>", 12},
        {"hex integer", "<plist><integer>0x1F</integer></plist>", 31},
        {"smallest integer", "<plist><integer>-9223372036854775808</integer></plist>",
         std::numeric_limits<std::int64_t>::min()},
        {"exponent", "<plist><real>1E3</real></plist>", 1000.0},
        {"leading point", "<plist><real>.5</real></plist>", 0.5},
        {"integral real", "<plist><real>3</real></plist>", 3.0},
        {"spelled infinity", "<plist><real>+infinity</real></plist>",
         std::numeric_limits<double>::infinity()},
        {"upper-case infinity", "<plist><real>-INF</real></plist>", -std::numeric_limits<double>::infinity()},
        {"overflowing real", "<plist><real>1e999</real></plist>", std::numeric_limits<double>::infinity()},
        {"wrapped data", "<plist><data>\n\t\tAAEC\n\t\tAw==\n\t</data></plist>", PlistData{0, 1, 2, 3}},
        {"unpadded data", "<plist><data>AAECAw</data></plist>", PlistData{0, 1, 2, 3}},
        {"empty data", "<plist><data/></plist>", PlistData{}},
        {"empty string", "<plist><string/></plist>", ""},
        {"cdata", "<plist><string><![CDATA[a<b&c]]></string></plist>", "a<b&c"},
        {"character references", "<plist><string>a&#13;b&#x1F44B;&quot;&apos;</string></plist>", "a\rb👋\"'"},
        {"spaced date", "<plist><date> 2026-12-12T17:50:00Z </date></plist>", at(2026, 12, 12, 17, 50, 0)},
        {"leap day", "<plist><date>2024-02-29T23:59:59Z</date></plist>", at(2024, 2, 29, 23, 59, 59)},
        {"comments", "<plist><!-- a --><dict><!-- b --><key>k</key><!-- c --><true/></dict></plist>",
         PlistDict{{"k", true}}},
        {"repeated key",
         "<plist><dict><key>k</key><integer>1</integer><key>k</key><integer>2</integer></dict></plist>",
         PlistDict{{"k", 2}}},
        {"blank true", "<plist><true> </true></plist>", true},
        {"Latin-1 document",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>caf\xe9</string></plist>", "café"},
    };
    for (const auto& [name, xml, expected] : cases) {
        std::string error;
        const auto parsed = PropertyList::parseXml(xml, &error);
        ASSERT_TRUE(parsed.has_value()) << name << ": " << error;
        EXPECT_EQ(*parsed, expected) << name;
    }
}

TEST(PropertyList, FarAwayDatesBecomeTheNearestDateThatFits) {
    // Years outside the range a PlistDate holds are clamped to the nearest date it can hold, not
    // refused. Only loose bounds are checked, together with the order of the two results.
    const auto distantPast = PropertyList::parseXml("<date>0001-01-01T00:00:00Z</date>");
    const auto distantFuture = PropertyList::parseXml("<date>4001-01-01T00:00:00Z</date>");
    ASSERT_TRUE(distantPast && distantFuture);
    EXPECT_LT(*distantPast->get<PlistDate>(), at(1700, 1, 1, 0, 0, 0));
    EXPECT_GT(*distantFuture->get<PlistDate>(), at(2250, 1, 1, 0, 0, 0));
    EXPECT_LT(*distantPast->get<PlistDate>(), *distantFuture->get<PlistDate>());
}

struct MalformedCase {
    std::string_view name;
    std::string_view xml;
    std::string_view reason;  // part of the error; empty where the XML parser words it
};

// An empty reason matches any message, so those cases check only that reading fails with some
// one-line error. The entity cases make sure declared entities are refused outright, so that
// nothing is ever expanded, including the tenfold-per-level expansion at the end.
const MalformedCase kMalformed[] = {
    {"empty", "", ""},
    {"not XML", "hello", ""},
    {"truncated", "<plist><dict><key>a</key>", ""},
    {"mismatched tags", "<plist><string>a</integer></plist>", ""},
    {"content after the root", "<plist><true/></plist><plist/>", ""},
    {"not UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist><string>a\xff\xfe</string></plist>", ""},
    {"binary", "bplist00\xd1\x01\x02", "binary property list"},
    {"unknown element", "<plist><dict><key>a</key><float>1</float></dict></plist>",
     "unknown element <float>"},
    {"missing key", "<plist><dict><string>x</string></dict></plist>", "missing <key> before <string>"},
    {"key without value", "<plist><dict><key>a</key></dict></plist>", "<key> \"a\" has no value"},
    {"two keys", "<plist><dict><key>a</key><key>b</key><true/></dict></plist>", "<key> \"a\" has no value"},
    {"key outside dict", "<plist><array><key>a</key></array></plist>", "<key> outside a <dict>"},
    {"nested plist", "<plist><array><plist/></array></plist>", "unknown element <plist>"},
    {"empty plist", "<plist></plist>", "holds no value"},
    {"self-closed plist", "<plist/>", "holds no value"},
    {"two values", "<plist><true/><false/></plist>", "more than one value"},
    {"text in dict", "<plist><dict>text<key>a</key><true/></dict></plist>", "unexpected text in <dict>"},
    {"text in array", "<plist><array><true/>x</array></plist>", "unexpected text in <array>"},
    {"text in plist", "<plist>x<true/></plist>", "unexpected text in <plist>"},
    {"element in string", "<plist><string>a<b/>c</string></plist>", "unexpected <b> inside <string>"},
    {"element in key", "<plist><dict><key>a<i/></key><true/></dict></plist>", "unexpected <i> inside <key>"},
    {"true with content", "<plist><true>yes</true></plist>", "<true/> must be empty"},
    {"integer with letters", "<plist><integer>12abc</integer></plist>", "bad integer \"12abc\""},
    {"empty integer", "<plist><integer/></plist>", "bad integer"},
    {"fractional integer", "<plist><integer>1.5</integer></plist>", "bad integer"},
    {"integer too large", "<plist><integer>9223372036854775808</integer></plist>", "bad integer"},
    {"integer too small", "<plist><integer>-9223372036854775809</integer></plist>", "bad integer"},
    {"double sign", "<plist><integer>--1</integer></plist>", "bad integer"},
    {"bare hex prefix", "<plist><integer>0x</integer></plist>", "bad integer"},
    {"real with letters", "<plist><real>abc</real></plist>", "bad real \"abc\""},
    {"two points", "<plist><real>1.2.3</real></plist>", "bad real"},
    {"empty real", "<plist><real></real></plist>", "bad real"},
    {"hex real", "<plist><real>0x10</real></plist>", "bad real"},
    {"month 13", "<plist><date>2026-13-01T00:00:00Z</date></plist>", "bad date"},
    {"February 30", "<plist><date>2026-02-30T00:00:00Z</date></plist>", "bad date"},
    {"hour 24", "<plist><date>2026-12-12T24:00:00Z</date></plist>", "bad date"},
    {"no zone", "<plist><date>2026-12-12T17:50:00</date></plist>", "bad date"},
    {"space for T", "<plist><date>2026-12-12 17:50:00Z</date></plist>", "bad date"},
    {"short date", "<plist><date>2026-12-12</date></plist>", "bad date"},
    {"lone Base64 character", "<plist><data>AAECA</data></plist>", "bad Base64"},
    {"foreign character in data", "<plist><data>AA$C</data></plist>", "bad Base64"},
    {"data after padding", "<plist><data>AA==AAAA</data></plist>", "bad Base64"},
    {"undeclared entity", "<plist><string>&foo;</string></plist>", ""},
    {"internal entity", "<!DOCTYPE plist [<!ENTITY e \"x\">]><plist><string>&e;</string></plist>",
     "entity references are not allowed"},
    {"entity in a container", "<!DOCTYPE plist [<!ENTITY e \"<true/>\">]><plist><array>&e;</array></plist>",
     "entity references are not allowed"},
    {"entity expansion bomb",
     "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
     "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
     "<plist><string>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</string></plist>",
     ""},
};

TEST(PropertyList, RejectsMalformedInputWithAReason) {
    for (const auto& [name, xml, reason] : kMalformed) {
        std::string error;
        EXPECT_FALSE(PropertyList::parseXml(xml, &error).has_value()) << name;
        EXPECT_FALSE(error.empty()) << name;
        // HasSubstr with an empty reason always matches.
        EXPECT_THAT(error, HasSubstr(std::string(reason))) << name;
        // A message that spans lines fails here, even when it holds the right reason.
        EXPECT_EQ(error.find('\n'), std::string::npos) << name << ": " << error;
    }
}

// Keeps what it is given: the bytes of each <data> value, and where the
// values it claimed stand.
class KeptData final : public PropertyList::DataReceivers {
public:
    struct Bytes final : Value {
        PlistData bytes;
        // Appends each slice in the order given, so the slices together form the whole value.
        bool take(std::span<const std::uint8_t> slice) override {
            bytes.insert(bytes.end(), slice.begin(), slice.end());
            return true;
        }
    };

    // Gives a fresh Bytes for each <data> value the reader begins, and counts it in begun.
    std::unique_ptr<Value> begin() override {
        ++begun;
        return std::make_unique<Bytes>();
    }
    void claim(const std::vector<std::string>& path, std::unique_ptr<Value> value) override {
        // The cast holds because every Value this receiver gives out is a Bytes. The path holds
        // the keys leading to the value, and an array index is given as text, as in {"list", "1"}
        // below.
        claimed.emplace_back(path, static_cast<Bytes&>(*value).bytes);
    }

    int begun = 0;
    std::vector<std::pair<std::vector<std::string>, PlistData>> claimed;
};

TEST(PropertyList, DataGoesToItsReceiverAsTheFileIsRead) {
    const support::TempDir dir;
    // 300,000 bytes give about 400,000 Base64 characters, many lines' worth, all of which must
    // reach the receiver.
    const PlistData large = bytes(300'000, 5);
    const PlistValue document = PlistDict{
        {"list", PlistArray{"x", bytes(100, 1)}}, {"large", large}, {"empty", PlistData{}}, {"n", 1}};
    support::writeFile(dir / "list.plist", PropertyList::toXml(document));
    KeptData kept;
    std::string error;
    const auto read = PropertyList::readFile(dir / "list.plist", {.dataReceivers = &kept}, &error);
    ASSERT_TRUE(read.has_value()) << error;
    // In the tree each streamed value stands as empty data.
    EXPECT_EQ(*read, (PlistValue(PlistDict{{"list", PlistArray{"x", PlistData{}}},
                                           {"large", PlistData{}},
                                           {"empty", PlistData{}},
                                           {"n", 1}})));
    // Written empty, the data still holds a line break, and so reaches a receiver.
    using Claimed = std::vector<std::pair<std::vector<std::string>, PlistData>>;
    // Claims follow the order of the file, which is the sorted key order: empty, large, list. The
    // second element of "list" has the path {"list", "1"}.
    EXPECT_EQ(kept.claimed, (Claimed{{{"empty"}, {}}, {{"large"}, large}, {{"list", "1"}, bytes(100, 1)}}));

    // A key given twice: both values are claimed, the last one last.
    support::writeFile(
        dir / "twice.plist",
        "<plist><dict><key>a</key><data>AQ==</data><key>a</key><data>Ag==</data></dict></plist>");
    KeptData twice;
    ASSERT_TRUE(PropertyList::readFile(dir / "twice.plist", {.dataReceivers = &twice}, &error).has_value())
        << error;
    // A repeated key does not replace the first claim, so a receiver sees both values under the
    // same path.
    EXPECT_EQ(twice.claimed, (Claimed{{{"a"}, {1}}, {{"a"}, {2}}}));
}

TEST(PropertyList, ADamagedFileReadWithDataReceiversFailsForTheSameReason) {
    const support::TempDir dir;
    for (const auto& [name, xml, reason] : kMalformed) {
        support::writeFile(dir / "bad.plist", std::string(xml));
        std::string whole;
        // The read without receivers gives the reference message for the same file.
        EXPECT_FALSE(PropertyList::readFile(dir / "bad.plist", &whole).has_value()) << name;
        KeptData kept;
        std::string streamed;
        EXPECT_FALSE(
            PropertyList::readFile(dir / "bad.plist", {.dataReceivers = &kept}, &streamed).has_value())
            << name;
        // With receivers, a damaged file gives word for word the same message as without them.
        EXPECT_EQ(streamed, whole) << name;
        // A read that fails claims nothing, so no receiver is left holding data from a refused
        // file.
        EXPECT_TRUE(kept.claimed.empty()) << name;
    }
}

// A document whose root is `depth` arrays, or dictionaries, one inside
// another, with a string at the bottom; and the value it holds.
std::string nestedDocument(bool dictionaries, int depth) {
    // Each dictionary level holds the single key k, so the value sits one key deeper at each
    // level. Depth 0 gives the bare string.
    const std::string_view open = dictionaries ? "<dict><key>k</key>" : "<array>";
    const std::string_view close = dictionaries ? "</dict>" : "</array>";
    std::string body;
    // The space is reserved in advance. At 20,000 levels of dictionaries the body runs to 500,000
    // characters: 18 to open each level and 7 to close it.
    body.reserve(static_cast<std::size_t>(depth) * (open.size() + close.size()) + 32);
    for (int i = 0; i < depth; ++i) {
        body += open;
    }
    body += "<string>bottom</string>";
    for (int i = 0; i < depth; ++i) {
        body += close;
    }
    return document(body);
}

PlistValue nestedValue(bool dictionaries, int depth) {
    PlistValue value("bottom");
    for (int i = 0; i < depth; ++i) {
        // Built from the inside out, so the result equals what a correct read of nestedDocument
        // with the same arguments gives.
        value = dictionaries ? PlistValue(PlistDict{{"k", std::move(value)}}) : PlistValue(PlistArray{value});
    }
    return value;
}

// Less than a worker thread may be given, and far too little to read a
// document a level per call at a depth such as 20,000.
constexpr std::size_t kSmallStack = 256 * 1024;

// Reads documents nested around the bound, and deep past it, on a small
// stack, by every way of reading, and checks what each read gives.
void readNestedDocumentsOnASmallStack() {
    const support::TempDir dir;
    const int bound = PropertyList::kDeepestNesting;
    // The depths are one level below the bound, at it, one above it, and far beyond it, where
    // reading one level per call would overrun kSmallStack.
    const int depths[] = {bound - 1, bound, bound + 1, 20'000};
    for (const bool dictionaries : {false, true}) {
        for (const bool longTexts : {false, true}) {
            for (const int depth : depths) {
                const std::string name = std::string(dictionaries ? "dictionaries" : "arrays") + " " +
                                         std::to_string(depth) + " deep" + (longTexts ? ", long texts" : "");
                const std::string xml = nestedDocument(dictionaries, depth);
                support::writeFile(dir / "nested.plist", xml);
                std::string errors[3];
                std::optional<PlistValue> read[3];
                KeptData kept;
                // All three ways of reading run on the small stack: parseXml on the text, readFile
                // on the file, and readFile handing data to receivers. Any of them may be the one
                // to overrun it.
                support::runOnStackOf(kSmallStack, [&] {
                    read[0] = PropertyList::parseXml(xml, {.longTexts = longTexts}, &errors[0]);
                    read[1] =
                        PropertyList::readFile(dir / "nested.plist", {.longTexts = longTexts}, &errors[1]);
                    read[2] = PropertyList::readFile(
                        dir / "nested.plist", {.longTexts = longTexts, .dataReceivers = &kept}, &errors[2]);
                });
                for (int way = 0; way < 3; ++way) {
                    if (depth <= bound) {
                        ASSERT_TRUE(read[way].has_value()) << name << ", read " << way << ": " << errors[way];
                        EXPECT_EQ(*read[way], nestedValue(dictionaries, depth)) << name << ", read " << way;
                    } else {
                        EXPECT_FALSE(read[way].has_value()) << name << ", read " << way;
                        EXPECT_EQ(errors[way], "line 4: arrays and dictionaries nested deeper than " +
                                                   std::to_string(bound) + " levels")
                            << name << ", read " << way;
                    }
                }
            }
        }
    }
}

// A record in the sync folder is read with long texts allowed, which lifts
// the XML parser's own bound on nesting; every read has the same bound.
// Without the bound the reads overrun the small stack and end the process
// they run in: they run in one of their own, so that a lost bound fails
// this test alone instead of ending every test of the program.
TEST(PropertyList, RefusesNestingDeeperThanItsBoundWhateverTheOptionsAndOnASmallStack) {
    // The reads run in a separate process, so a stack overrun ends only that process, and this
    // test sees the end as a signal instead of being ended itself.
    const support::FreshProcess reads([](const support::PartInput&) { readNestedDocumentsOnASmallStack(); });
    const support::ChildEnd end = reads.run();
    // The message tells an end by signal apart from an exit with another status, and gives the
    // child's own reason in the second case.
    EXPECT_TRUE(end.exitedWith(0)) << (end.way == support::ChildEnd::Way::Signalled
                                           ? "the reads ended their process by signal " +
                                                 std::to_string(end.code)
                                           : "the reads' process ended with status " +
                                                 std::to_string(end.code) + " " + end.why);
}

// What the writer writes of a value at the bound reads back; one level more
// is refused by the reader, never written and read as something else.
TEST(PropertyList, WhatIsWrittenAtTheBoundOfNestingReadsBack) {
    for (const bool dictionaries : {false, true}) {
        const PlistValue deepest = nestedValue(dictionaries, PropertyList::kDeepestNesting);
        std::string error;
        // A value exactly at the bound is written and read back unchanged.
        EXPECT_EQ(PropertyList::parseXml(PropertyList::toXml(deepest), &error), deepest) << error;
        const PlistValue deeper = nestedValue(dictionaries, PropertyList::kDeepestNesting + 1);
        // One level more may still be written, but the reader refuses the text, so too deep a
        // value never comes back changed.
        EXPECT_FALSE(PropertyList::parseXml(PropertyList::toXml(deeper)).has_value());
    }
}

TEST(PropertyList, NeverLoadsAnythingTheDocumentPointsTo) {
    const support::TempDir dir;
    support::writeFile(dir / "secret.txt", "injected secret");
    support::writeFile(dir / "entities.dtd", "<!ENTITY e \"injected from dtd\">");
    const std::string secret = "file://" + (dir / "secret.txt").string();
    const std::string dtd = "file://" + (dir / "entities.dtd").string();
    // Three ways to reach outside the document: an external entity naming a file, an external DTD,
    // and an external parameter entity that pulls in the same DTD. Each read must fail, and the
    // error must hold no text from those files, since such text would show they had been read.
    const std::string documents[] = {
        "<!DOCTYPE plist [<!ENTITY e SYSTEM \"" + secret + "\">]><plist><string>&e;</string></plist>",
        "<!DOCTYPE plist SYSTEM \"" + dtd + "\"><plist><string>&e;</string></plist>",
        "<!DOCTYPE plist [<!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]><plist><string>&e;</string></plist>",
    };
    for (const std::string& xml : documents) {
        std::string error;
        const auto parsed = PropertyList::parseXml(xml, &error);
        EXPECT_FALSE(parsed.has_value()) << xml;
        EXPECT_THAT(error, ::testing::Not(HasSubstr("injected"))) << xml;
    }
}

TEST(PropertyList, ReadsAndWritesFilesAtomically) {
    const support::TempDir dir;
    const auto path = dir / "list.plist";
    // A plain string is written first, so the second write replaces an existing file rather than
    // creating a new one.
    ASSERT_TRUE(PropertyList::writeFileAtomically(path, "first"));
    ASSERT_TRUE(PropertyList::writeFileAtomically(path, everything()));
    std::string error;
    EXPECT_EQ(PropertyList::readFile(path, &error), everything()) << error;
    EXPECT_EQ(support::readFile(path), PropertyList::toXml(everything()));
    // Files written without explicit permissions are readable and writable by their owner only.
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    // Exactly one entry remains in the folder: the file itself.
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";
}

// Data given a few bytes at a time, the way a file may answer a read.
PropertyList::DataSlices slicesOf(const PlistData& data, std::size_t sliceSize) {
    // The lambda keeps its own copy of the data together with its position, at. Each call gives at
    // most sliceSize bytes, never more than the buffer takes, and returns zero once everything has
    // been given.
    return [data, sliceSize, at = std::size_t{0}](std::span<std::uint8_t> buffer) mutable {
        const std::size_t count = std::min({sliceSize, buffer.size(), data.size() - at});
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), count, buffer.begin());
        at += count;
        return std::optional<std::size_t>(count);
    };
}

TEST(PropertyList, DataWrittenFromSlicesIsLaidOutAsDataHeldWhole) {
    const support::TempDir dir;
    // Around a line's length and a slice's many lines, at several depths.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{51}, std::size_t{52}, std::size_t{51 * 1024},
          std::size_t{51 * 1024 + 2}, std::size_t{200'000}}) {
        const PlistData data = bytes(size);
        const PlistValue whole = PlistDict{{"a", 1}, {"b", PlistArray{data, "after"}}, {"c", data}};
        const PlistValue placeholders =
            PlistDict{{"a", 1}, {"b", PlistArray{PlistData{}, "after"}}, {"c", PlistData{}}};
        const auto& dict = *placeholders.get<PlistDict>();
        // The keys are pointers to the placeholders in this very tree, so the tree must outlive
        // the write. Slices of 7 bytes do not line up with Base64's groups of 3, so bytes carry
        // over between slices. The megabyte slices give each value in one piece.
        const PropertyList::StreamedData streamed{
            {&dict.at("b").get<PlistArray>()->front(), slicesOf(data, 7)},
            {&dict.at("c"), slicesOf(data, 1 << 20)}};
        ASSERT_TRUE(platform::writeFileAtomically(
            dir / "list.plist", [&](int fd) { return PropertyList::writeXml(fd, placeholders, streamed); },
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write))
            << size;
        // The file must match, byte for byte, what toXml writes with the data held whole.
        EXPECT_EQ(support::readFile(dir / "list.plist"), PropertyList::toXml(whole)) << size;
    }
}

TEST(PropertyList, DataWhoseSlicesCannotBeReadFailsTheWrite) {
    const support::TempDir dir;
    support::writeFile(dir / "list.plist", "old");
    const PlistValue placeholder = PlistArray{PlistData{}};
    int calls = 0;
    // The source gives one full buffer and then fails. The failure of writeXml fails the atomic
    // write, so the old file keeps its content.
    const PropertyList::StreamedData streamed{
        {&placeholder.get<PlistArray>()->front(), [&calls](std::span<std::uint8_t> buffer) {
             // One good slice, then the file fails.
             return ++calls == 1 ? std::optional<std::size_t>(buffer.size()) : std::nullopt;
         }}};
    EXPECT_FALSE(platform::writeFileAtomically(
        dir / "list.plist", [&](int fd) { return PropertyList::writeXml(fd, placeholder, streamed); },
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write));
    EXPECT_EQ(support::readFile(dir / "list.plist"), "old");
}

TEST(PropertyList, WritesTheRequestedPermissions) {
    const support::TempDir dir;
    const auto path = dir / "shared.plist";
    const auto readable = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                          std::filesystem::perms::group_read | std::filesystem::perms::others_read;
    ASSERT_TRUE(PropertyList::writeFileAtomically(path, 1, readable));
    // The requested permissions are applied exactly, including the group and others' read bits.
    EXPECT_EQ(std::filesystem::status(path).permissions(), readable);
}

TEST(PropertyList, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
    const support::TempDir dir;
    // A folder with something in it cannot be replaced by a file.
    const auto target = dir / "occupied";
    std::filesystem::create_directory(target);
    support::writeFile(target / "inside", "keep");
    std::string error;
    EXPECT_FALSE(PropertyList::writeFileAtomically(target, "x", std::filesystem::perms::owner_read, &error));
    // The error names the target path.
    EXPECT_THAT(error, HasSubstr(target.string()));
    EXPECT_EQ(support::readFile(target / "inside"), "keep");
    // Only the occupied folder remains, with no temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // A missing parent folder also fails, and its name appears in the error.
    EXPECT_FALSE(PropertyList::writeFileAtomically(dir / "missing" / "x.plist", "x",
                                                   std::filesystem::perms::owner_read, &error));
    EXPECT_THAT(error, HasSubstr("missing"));
}

TEST(PropertyList, ReadingAMissingOrMalformedFileSaysWhy) {
    const support::TempDir dir;
    std::string error;
    // A missing file fails with an error naming the file.
    EXPECT_FALSE(PropertyList::readFile(dir / "absent.plist", &error).has_value());
    EXPECT_THAT(error, HasSubstr("absent.plist"));
    support::writeFile(dir / "bad.plist", "<plist><integer>x</integer></plist>");
    EXPECT_FALSE(PropertyList::readFile(dir / "bad.plist", &error).has_value());
    // A malformed file fails with the parser's reason.
    EXPECT_THAT(error, HasSubstr("bad integer"));
}

TEST(PropertyList, PythonReadsWhatWeWriteAndWritesTheSameBytes) {
    // Skipped rather than failed where python3 is absent.
    if (!support::pythonAvailable()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    const support::TempDir dir;
    const auto path = dir / "ours.plist";
    ASSERT_TRUE(PropertyList::writeFileAtomically(path, everything()));
    // plistlib writes with sorted keys and the same layout rules, so reading
    // our file and writing it again must give our bytes back unchanged.
    const std::string rewritten = support::runPython(
        "import plistlib, sys\n"
        "value = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "sys.stdout.buffer.write(plistlib.dumps(value))\n",
        {path.string()});
    EXPECT_EQ(rewritten, support::readFile(path));
}

TEST(PropertyList, PythonSeesTheValuesWeWrote) {
    if (!support::pythonAvailable()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    const support::TempDir dir;
    const auto path = dir / "ours.plist";
    ASSERT_TRUE(PropertyList::writeFileAtomically(path, PlistDict{{"text", "Grüße & <tags>\r\n"},
                                                                  {"n", -5},
                                                                  {"x", 0.1},
                                                                  {"b", true},
                                                                  {"when", at(2026, 12, 12, 17, 50, 0)},
                                                                  {"blob", PlistData{0, 255}},
                                                                  {"list", PlistArray{1, "a"}}}));
    const std::string seen = support::runPython(
        "import plistlib, sys\n"
        "v = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "print(repr(v['text']), v['n'], repr(v['x']), v['b'], v['when'].isoformat(), v['blob'].hex(), "
        "v['list'])\n",
        {path.string()});
    // repr shows the \r\n escaped and the 0.1 as plain digits. The date prints without a zone, and
    // the data prints as hex.
    EXPECT_EQ(seen, "'Grüße & <tags>\\r\\n' -5 0.1 True 2026-12-12T17:50:00 00ff [1, 'a']\n");
}

TEST(PropertyList, ReadsWhatPythonWrites) {
    if (!support::pythonAvailable()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    const std::string xml = support::runPython(
        "import plistlib, sys, datetime\n"
        "value = {'s': 'Grüße 👋 & <x>', 'i': -9223372036854775808, 'r': 0.1, 'f': 1e300, 't': True,\n"
        "         'no': False, 'd': datetime.datetime(2026, 12, 12, 17, 50, 0), 'b': bytes(range(256)),\n"
        "         'a': [1, [2, [3, {'deep': b'xyz' * 30}]]], 'e': {}, 'z': [], 'empty': ''}\n"
        "sys.stdout.buffer.write(plistlib.dumps(value))\n",
        {});
    // Bytes 0 to 255 in order, matching bytes(range(256)) in the script.
    PlistData all(256);
    for (int i = 0; i < 256; ++i) {
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    PlistData xyz;
    // "xyz" thirty times, matching b'xyz' * 30; at that depth its Base64 lines are wrapped under a
    // deep indent.
    for (int i = 0; i < 30; ++i) {
        xyz.insert(xyz.end(), {'x', 'y', 'z'});
    }
    const PlistValue expected = PlistDict{
        {"s", "Grüße 👋 & <x>"},
        {"i", std::numeric_limits<std::int64_t>::min()},
        {"r", 0.1},
        {"f", 1e300},
        {"t", true},
        {"no", false},
        {"d", at(2026, 12, 12, 17, 50, 0)},
        {"b", all},
        {"a", PlistArray{1, PlistArray{2, PlistArray{3, PlistDict{{"deep", xyz}}}}}},
        {"e", PlistDict{}},
        {"z", PlistArray{}},
        {"empty", ""},
    };
    std::string error;
    const auto parsed = PropertyList::parseXml(xml, &error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_EQ(*parsed, expected);
    // Writing the expected value must give Python's exact bytes, so both writers agree on key
    // order, escaping, real and date forms, and data wrapping.
    EXPECT_EQ(PropertyList::toXml(expected), xml);
}

}  // namespace

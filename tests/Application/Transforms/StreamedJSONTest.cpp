/*
 * Checks the streamed JSON reformatter against a general parse-and-dump path, in compact and
 * pretty form, on thousands of generated texts. RandomJSON builds each text from the top down:
 * text() wraps one container in spacing, container() fills it through value(), which may nest
 * further containers, and string() assembles strings from escaped and raw pieces. writtenAsAValue
 * parses the text's UTF-8 bytes into an order-keeping nlohmann value and dumps it, which gives the
 * expected output. The first test requires the streamed result either to equal that output or to
 * stop at a duplicate key, and reformatJSON to equal it in both cases; the second lists inputs
 * that must be refused as not JSON.
 */
#include <gtest/gtest.h>

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "Application/Transforms/JSONFormatting.h"
#include "Application/Transforms/StreamedJSON.h"

namespace {

using scrivloom::StreamedJSONEnd;

// Random JSON texts of every kind of token, with spacing that includes CR LF,
// strings with quotes, backslashes, control characters, escapes (surrogate
// pairs among them) and raw characters beyond ASCII and the basic plane, and
// objects that sometimes repeat a key.
class RandomJSON {
public:
    // A fixed seed gives the same sequence of texts on every run, so a failing round can be
    // replayed.
    explicit RandomJSON(std::uint32_t seed) : random_(seed) {}

    // The top level is always one container and never a bare scalar, so every text is an object or
    // an array.
    QString text() {
        QString text;
        space(text);
        container(text, 0);
        space(text);
        return text;
    }

private:
    // Draws uniformly from 0 to bound - 1, so bound must be at least 1; every call here passes 2
    // or more.
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }

    void space(QString& text) {
        // Two of the five entries are empty, so two times in five tokens touch with nothing
        // between them.
        static const char* const spaces[] = {"", "", " ", "\r\n", "\n\t  "};
        text += QString::fromLatin1(spaces[below(5)]);
    }

    void container(QString& text, int depth) {
        const bool isObject = below(2) == 0;
        text += isObject ? u'{' : u'[';
        // Below depth 3 a container gets up to four members, and from depth 3 on at most one, so
        // deeper chains die out quickly: each further level needs one member (one chance in two)
        // that is a container (one in four).
        const int count = below(depth < 3 ? 5 : 2);
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                text += u',';
            }
            space(text);
            if (isObject) {
                // With only five keys, an object of several members often repeats one, which is
                // what drives the DuplicateKey outcome; the empty key and a non-ASCII key also
                // occur.
                static const char* const keys[] = {"a", "b", "key", "ä", ""};
                text += u'"' + QString::fromUtf8(keys[below(5)]) + u'"';
                space(text);
                text += u':';
                space(text);
            }
            value(text, depth + 1);
            space(text);
        }
        text += isObject ? u'}' : u']';
    }

    void value(QString& text, int depth) {
        // Scalars include negative zero, a fraction with a trailing zero, exponents in both letter
        // cases and large integers, so the streamed path must spell numbers the way the general
        // writer does.
        static const char* const scalars[] = {"0",
                                              "-0",
                                              "1.50",
                                              "1e3",
                                              "1E-7",
                                              "123456789012",
                                              "-9223372036854775808",
                                              "18446744073709551615",
                                              "0.1",
                                              "1.5e300",
                                              "true",
                                              "false",
                                              "null",
                                              "-2.5e-3"};
        // Outcomes 0 and 1 give a container and a scalar, and 2 and 3 both give a string, so half
        // the values are strings.
        switch (below(4)) {
            case 0:
                container(text, depth);
                break;
            case 1:
                text += QString::fromLatin1(scalars[below(int(std::size(scalars)))]);
                break;
            default:
                string(text);
        }
    }

    void string(QString& text) {
        static const QString pieces[] = {QStringLiteral("plain"),          QStringLiteral("\\\""),
                                         QStringLiteral("\\\\"),           QStringLiteral("\\/"),
                                         QStringLiteral("\\n\\r\\t"),      QStringLiteral("\\b\\f"),
                                         QStringLiteral("\\u0001"),        QStringLiteral("\\u001F"),
                                         QStringLiteral("\\u007f"),        QStringLiteral("\\u00e9"),
                                         QStringLiteral("\\ud83d\\ude00"), QString::fromUtf8("é€"),
                                         QString::fromUtf8("😀"),           QStringLiteral("'<>&")};
        text += u'"';
        // Zero to three pieces are drawn, so empty strings occur.
        for (int i = below(4); i > 0; --i) {
            text += pieces[below(int(std::size(pieces)))];
        }
        text += u'"';
    }

    std::mt19937 random_;
};

// What the writer of values makes of the text: the general path that the
// streamed one must match.
std::optional<QString> writtenAsAValue(const QString& text, bool pretty) {
    const QByteArray bytes = text.toUtf8();
    // No callback and exceptions turned off, so invalid text yields a discarded value instead of a
    // throw; ordered_json keeps members in the order of the text.
    const auto value = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    // An indent of 2 spaces when pretty, -1 for one line; ensure_ascii false keeps non-ASCII
    // characters raw instead of escaping them.
    const std::string written = value.dump(pretty ? 2 : -1, ' ', false);
    return QString::fromStdString(written);
}

TEST(StreamedJSON, WritesWhatTheWriterOfValuesWritesOnRandomTexts) {
    RandomJSON generator(2026);
    int written = 0;
    int duplicates = 0;
    for (int round = 0; round < 3000; ++round) {
        const QString text = generator.text();
        for (const bool pretty : {false, true}) {
            const scrivloom::StreamedJSON streamed = scrivloom::streamedJSON(text, pretty);
            const std::optional<QString> expected = writtenAsAValue(text, pretty);
            // Every generated text is valid JSON, so the reference must always parse it.
            ASSERT_TRUE(expected.has_value()) << text.toStdString();
            const unsigned options =
                pretty ? scrivloom::JSONWritingPrettyPrinted : scrivloom::JSONWritingCompact;
            if (streamed.end == StreamedJSONEnd::Written) {
                ++written;
                ASSERT_EQ(streamed.text, *expected) << text.toStdString();
            } else {
                ASSERT_EQ(streamed.end, StreamedJSONEnd::DuplicateKey) << text.toStdString();
                ++duplicates;
            }
            // Either way the command writes what the writer of values writes.
            ASSERT_EQ(scrivloom::reformatJSON(text, options), expected) << text.toStdString();
        }
    }
    // Over 6000 calls, 3000 rounds times two layouts, these lower bounds make sure both outcomes
    // are really exercised.
    EXPECT_GT(written, 1000);
    EXPECT_GT(duplicates, 100);
}

TEST(StreamedJSON, RefusesWhatIsNotOneObjectOrArray) {
    // Cases: empty text, bare scalars, two values in a row, a trailing comma, a missing colon, a
    // lone high-surrogate escape, a thirty-digit integer and mismatched brackets.
    for (const char* text : {"", "42", "\"a\"", "null", "[1] [2]", "[1,]", "{\"a\" 1}", "[\"\\ud800\"]",
                             "[123456789012345678901234567890]", "{\"a\": [1}"}) {
        EXPECT_EQ(scrivloom::streamedJSON(QString::fromUtf8(text), true).end, StreamedJSONEnd::NotJSON)
            << text;
    }
}

}  // namespace

/*
 * Pins down the two text forms that OCRCapture builds from word observations, without running any
 * recognition. plainText joins the best candidate of each observation, each followed by one space.
 * layoutText places words in horizontal bands from the top of the image down and pads them with
 * spaces. The padding comes from their x positions, a character density taken from the words'
 * widths, and a scale factor. The box helper builds the observations, so every expected string
 * follows from the coordinates given. A last test checks that layoutText reports the extent of all
 * words only through the recognition debug log.
 */
#include <gtest/gtest.h>

#include <optional>

#include "Application/Integrations/OCRCapture.h"
#include "tests/support/CapturedLog.h"

namespace {

using scrivloom::OCRCapture;

// A word box in normalised coordinates (y up, x/y the bottom-left corner);
// no text makes an observation without candidates.
platform::RecognizedTextObservation box(double x, double y, double width, double height,
                                        std::optional<QString> text) {
    platform::RecognizedTextObservation o;
    o.bottomLeft = {x, y};
    o.bottomRight = {x + width, y};
    o.topLeft = {x, y + height};
    o.topRight = {x + width, y + height};
    if (text) {
        // The confidence is fixed at 0.9; with a single candidate, that candidate is always the
        // best.
        o.candidates.push_back({*text, 0.9f});
    }
    return o;
}

QString spaces(int count) {
    return QString(count, QLatin1Char(' '));
}

TEST(OCRPlainText, EveryBestCandidateFollowedByOneSpaceOnOneLine) {
    // An observation without candidates adds nothing to the plain form, not even a space.
    const struct {
        const char* name;
        OCRCapture::Observations observations;
        QString expected;
    } cases[] = {
        {"none", {}, ""},
        {"two words", {box(0, 0, .1, .1, "Hello"), box(.2, 0, .1, .1, "World")}, "Hello World "},
        {"without candidates",
         {box(0, 0, .1, .1, "Hello"), box(.1, .5, .1, .1, std::nullopt), box(0, .8, .1, .1, "World")},
         "Hello World "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OCRCapture::plainText(c.observations), c.expected) << c.name;
    }
}

TEST(OCRLayoutText, BandsLinesAndLeadingSpaces) {
    // Density is characters per unit of width: ten characters across .25 give 40, so x = .25
    // becomes 10 leading spaces; scale 2.0 doubles that to 20, and 0.0 gives none.
    const struct {
        const char* name;
        OCRCapture::Observations observations;
        double scale;
        QString expected;
    } cases[] = {
        {"no words", {}, 1.0, ""},
        {"side by side: one row, two bands, spaces in proportion to position",
         {box(.25, .4, .25, .1, "0123456789"), box(.5, .4, .1, .1, "next")},
         1.0,
         "\n" + spaces(10) + "0123456789 " + spaces(10) + "next \n"},
        {"scale 0: no leading spaces",
         {box(.25, .4, .25, .1, "0123456789"), box(.5, .4, .1, .1, "next")},
         0.0,
         "\n0123456789 next \n"},
        {"scale 2 doubles the spaces",
         {box(.25, .4, .25, .1, "0123456789"), box(.5, .4, .1, .1, "next")},
         2.0,
         "\n" + spaces(20) + "0123456789 " + spaces(20) + "next \n"},
        {"three stacked rows: six bands, top of the image first",
         {box(0, .2, .1, .1, "low"), box(0, .5, .1, .1, "mid"), box(0, .8, .1, .1, "top")},
         1.0,
         "\ntop \nmid \n\nlow \n\n"},
        {"two rows whose bottoms share a band share a line, ordered by x",
         {box(.5, .2, .125, .1, "right"), box(0, .05, .125, .1, "left")},
         1.0,
         "\n\n\nleft " + spaces(16) + "right \n"},
        {"a word without candidates adds a row but no text",
         {box(.125, .1, .125, .1, "solo"), box(.5, .6, .1, .1, std::nullopt)},
         1.0,
         "\n\n\n" + spaces(4) + "solo \n"},
        {"a word at the very top falls outside every band",
         {box(0, 0, .125, .1, "base"), box(0, 1.0, .125, 0, "above")},
         1.0,
         "\n\n\nbase \n"},
        {"a word of no width does not set the density",
         {box(0, .1, 0, .1, "wide"), box(.5, .1, .125, .1, "word")},
         1.0,
         "\nwide " + spaces(16) + "word \n"},
    };
    // Among these cases, a word at y = 1.0 is left out of the text altogether, and a zero-width
    // word is printed but gives no density.
    for (const auto& c : cases) {
        EXPECT_EQ(OCRCapture::layoutText(c.observations, c.scale), c.expected) << c.name;
    }
}

TEST(OCRLayoutText, AWordWhoseRightEdgeLiesLeftOfItsLeftEdgeGetsNoNegativeGap) {
    // Moving the right corners to x = .2 gives a negative width; the expected output has no
    // padding between "abcd " and "neg".
    platform::RecognizedTextObservation backwards = box(.6, .1, .1, .1, "neg");
    backwards.topRight.x = .2;
    backwards.bottomRight.x = .2;
    const OCRCapture::Observations observations{box(.5, .1, .125, .1, "abcd"), backwards};
    EXPECT_EQ(OCRCapture::layoutText(observations, 1.0), "\n" + spaces(16) + "abcd neg \n");
}

TEST(OCRLayoutText, DensityCountsCharactersAsUsersSeeThem) {
    // Four user-perceived characters, eight UTF-16 units: density 32, not 64.
    const QString flags = QString::fromUtf8(
        "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"
        "\U0001F1EE\U0001F1F9\U0001F1EF\U0001F1F5");
    // At a density of 32, the "x" at .5 is preceded by 16 spaces, as in the zero-width case above.
    const OCRCapture::Observations observations{box(0, .1, .125, .1, flags), box(.5, .1, .1, .1, "x")};
    EXPECT_EQ(OCRCapture::layoutText(observations, 1.0), "\n" + flags + " " + spaces(16) + "x \n");
}

// A diagnostic, asked for with the recognition's debug rule; standard
// output stays the person's.
TEST(OCRLayoutText, LogsTheExtentOfAllWords) {
    // Extent: x runs from .25 to .75, giving 0.5, and y from .5 to .625, giving 0.125; with no
    // words, both stay at the lowest double, so its value is logged.
    const struct {
        OCRCapture::Observations observations;
        const char* expected;
    } cases[] = {
        {{box(.25, .5, .25, .125, "a"), box(.5, .5, .25, .0625, "b")}, "Total: 0.5 x 0.125"},
        {{}, "Total: -1.7976931348623157e+308 x -1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        // The log is opened with the debug rule turned on and reset before standard output is read
        // back.
        std::optional<support::CapturedLog> log(std::in_place,
                                                QStringLiteral("scrivloom.recognition.debug=true"));
        OCRCapture::layoutText(c.observations, 1.0);
        const QStringList logged = log->lines();
        log.reset();
        // Nothing reaches standard output; the extent line appears only in the captured log.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(logged, QStringList{QStringLiteral("scrivloom.recognition: ") + QLatin1String(c.expected)});
    }
}

}  // namespace

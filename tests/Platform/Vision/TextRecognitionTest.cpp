#include <gtest/gtest.h>

#include "Platform/Vision/TextRecognition.h"
#include "tests/support/DrawnText.h"

namespace {

TEST(TextRecognition, ReadsDrawnWordsWithTheirBoxesAndConfidences) {
    const support::DrawnText line = support::drawText(QStringLiteral("HELLO WORLD 2026"));
    const platform::TextRecognitionResult result = platform::recognizeText(line.image, {"en-US"});
    ASSERT_TRUE(result.succeeded) << result.error;
    ASSERT_EQ(result.observations.size(), 3u);
    const QStringList expected{"HELLO", "WORLD", "2026"};
    const double width = line.image.width();
    const double height = line.image.height();
    // The drawn text in normalised coordinates, y up, with a few pixels of slack.
    const double slack = 4.0;
    const double textLeft = (line.textBounds.left() - slack) / width;
    const double textRight = (line.textBounds.right() + slack) / width;
    const double textTop = 1.0 - (line.textBounds.top() - slack) / height;
    const double textBottom = 1.0 - (line.textBounds.bottom() + slack) / height;
    double previousRight = 0;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].toStdString());
        const platform::RecognizedTextObservation& word = result.observations[i];
        ASSERT_EQ(word.topCandidates(1).size(), 1u);
        EXPECT_EQ(word.topCandidates(1).front().string, expected[i]);
        EXPECT_GT(word.candidates.front().confidence, 0.8f);
        EXPECT_LE(word.candidates.front().confidence, 1.0f);
        EXPECT_GE(word.bottomLeft.x, textLeft);
        EXPECT_LE(word.bottomRight.x, textRight);
        EXPECT_GE(word.bottomLeft.y, textBottom);
        EXPECT_LE(word.topLeft.y, textTop);
        EXPECT_LT(word.bottomLeft.y, word.topLeft.y);
        EXPECT_EQ(word.topLeft.x, word.bottomLeft.x);
        EXPECT_EQ(word.topRight.x, word.bottomRight.x);
        EXPECT_GT(word.bottomLeft.x, previousRight) << "words come left to right without overlap";
        previousRight = word.bottomRight.x;
    }
}

TEST(TextRecognition, BlankImageSucceedsWithNoWords) {
    const platform::TextRecognitionResult result = platform::recognizeText(support::blankImage(), {"en-US"});
    EXPECT_TRUE(result.succeeded) << result.error;
    EXPECT_TRUE(result.observations.empty());
}

TEST(TextRecognition, FailsWithReasonOnMissingLanguageOrImage) {
    const support::DrawnText line = support::drawText(QStringLiteral("HELLO"));
    const platform::TextRecognitionResult missing = platform::recognizeText(line.image, {"xx-NOPE"});
    EXPECT_FALSE(missing.succeeded);
    EXPECT_NE(missing.error.find("xx-NOPE"), std::string::npos) << missing.error;
    EXPECT_TRUE(missing.observations.empty());

    const platform::TextRecognitionResult empty = platform::recognizeText(QImage(), {"en-US"});
    EXPECT_FALSE(empty.succeeded);
    EXPECT_FALSE(empty.error.empty());
}

TEST(RecognizedTextObservation, TopCandidatesStopAtWhatThereIs) {
    platform::RecognizedTextObservation observation;
    EXPECT_TRUE(observation.topCandidates(1).empty());
    observation.candidates = {{"one", 0.9f}, {"on e", 0.4f}};
    ASSERT_EQ(observation.topCandidates(1).size(), 1u);
    EXPECT_EQ(observation.topCandidates(1).front().string, "one");
    EXPECT_EQ(observation.topCandidates(5).size(), 2u);
}

}  // namespace

/*
 * Runs recognizeText on a drawn line of text and on a blank image, and checks the success flag,
 * the error text, and the observations with their candidates, confidences and corner points. A
 * drawn line must come back as a single observation whose box lies near the drawn text. Failures
 * are checked for a missing language and for a null image. The last test builds an observation by
 * hand to check how topCandidates caps its count.
 */
#include <gtest/gtest.h>

#include "Platform/Vision/TextRecognition.h"
#include "tests/support/DrawnText.h"

namespace {

TEST(TextRecognition, ReadsADrawnLineAsOneObservationWithItsBoxAndConfidence) {
    const support::DrawnText line = support::drawText(QStringLiteral("HELLO WORLD 2026"));
    // Languages are passed as tags such as "en-US", not as engine codes.
    const platform::TextRecognitionResult result = platform::recognizeText(line.image, {"en-US"});
    ASSERT_TRUE(result.succeeded) << result.error;
    ASSERT_EQ(result.observations.size(), 1u);
    const platform::RecognizedTextObservation& observation = result.observations.front();
    ASSERT_EQ(observation.topCandidates(1).size(), 1u);
    EXPECT_EQ(observation.topCandidates(1).front().string, QStringLiteral("HELLO WORLD 2026"));
    // Confidence must lie in (0.8, 1]; the upper bound checks the value stays on a 0 to 1 scale.
    EXPECT_GT(observation.candidates.front().confidence, 0.8f);
    EXPECT_LE(observation.candidates.front().confidence, 1.0f);
    // The drawn text in normalised coordinates, y up. The box spans the
    // characters' cells, which reach past their ink by a few pixels.
    const double width = line.image.width();
    const double height = line.image.height();
    const double slack = 8.0;
    // The x values are fractions of the width, so the 8-pixel slack becomes slack / width; an
    // image 400 pixels wide, for example, allows 0.02.
    EXPECT_NEAR(observation.bottomLeft.x, line.textBounds.left() / width, slack / width);
    EXPECT_NEAR(observation.bottomRight.x, line.textBounds.right() / width, slack / width);
    // Image rows grow downward while observation y grows upward, so pixel row b maps to 1 - b /
    // height, and the slack widens the allowed band at each edge.
    EXPECT_GE(observation.bottomLeft.y, 1.0 - (line.textBounds.bottom() + slack) / height);
    EXPECT_LE(observation.topLeft.y, 1.0 - (line.textBounds.top() - slack) / height);
    EXPECT_LT(observation.bottomLeft.y, observation.topLeft.y);
    // The left and right edges share x, so the box is expected to be axis-aligned.
    EXPECT_EQ(observation.topLeft.x, observation.bottomLeft.x);
    EXPECT_EQ(observation.topRight.x, observation.bottomRight.x);
}

TEST(TextRecognition, BlankImageSucceedsWithNoWords) {
    const platform::TextRecognitionResult result = platform::recognizeText(support::blankImage(), {"en-US"});
    EXPECT_TRUE(result.succeeded) << result.error;
    EXPECT_TRUE(result.observations.empty());
}

TEST(TextRecognition, FailsWithReasonOnMissingLanguageOrImage) {
    const support::DrawnText line = support::drawText(QStringLiteral("HELLO"));
    // An unknown language fails, and the reason must name the tag that was asked for.
    const platform::TextRecognitionResult missing = platform::recognizeText(line.image, {"xx-NOPE"});
    EXPECT_FALSE(missing.succeeded);
    EXPECT_NE(missing.error.find("xx-NOPE"), std::string::npos) << missing.error;
    EXPECT_TRUE(missing.observations.empty());

    // A null QImage also fails, with a non-empty reason.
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
    // Asking for more candidates than exist returns all of them, two here, rather than padding or
    // failing.
    EXPECT_EQ(observation.topCandidates(5).size(), 2u);
}

}  // namespace

/*
 * Checks Vector's cosine similarity and distance against worked pairs, including vectors of
 * different lengths, and checks that a zero-magnitude or empty input gives NaN rather than a
 * number.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Parley/Vector.h"

namespace {

using parley::Vector;

TEST(Vector, SimilarityAndDistanceOfKnownPairs) {
    struct Case {
        const char* name;
        std::vector<double> a;
        std::vector<double> b;
        double similarity;
    };
    // The two length-mismatch rows show how a shorter vector is read. In {1,0} against {1} the dot
    // is 1 and both magnitudes are 1, giving 1. In {1,1} against {1} the dot is 1 and the
    // magnitudes are √2 and 1, giving 1/√2.
    const Case cases[] = {
        {"equal", {1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}, 1.0},
        {"opposite", {1.0, -2.0}, {-1.0, 2.0}, -1.0},
        {"orthogonal", {1.0, 0.0}, {0.0, 5.0}, 0.0},
        {"prefix with a zero", {1.0, 0.0}, {1.0}, 1.0},
        {"longer magnitude counts whole", {1.0, 1.0}, {1.0}, 1.0 / std::sqrt(2.0)},
        {"scaled by a positive factor", {1.0, 2.0, 3.0}, {2.5, 5.0, 7.5}, 1.0},
        {"scaled by a negative factor", {1.0, 2.0, 3.0}, {-3.0, -6.0, -9.0}, -1.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(Vector::cosineSimilarity(c.a, c.b), c.similarity, 1e-12) << c.name;
        // Distance is checked as exactly one minus the similarity, so it runs from 0 for equal
        // directions to 2 for opposite ones.
        EXPECT_NEAR(Vector::cosineDistance(c.a, c.b), 1.0 - c.similarity, 1e-12) << c.name;
    }
}

// A zero magnitude puts 0/0 into the formula, and two empty vectors have zero magnitude too.
TEST(Vector, ZeroMagnitudeGivesNaN) {
    EXPECT_TRUE(std::isnan(Vector::cosineSimilarity({0.0, 0.0}, {1.0, 2.0})));
    EXPECT_TRUE(std::isnan(Vector::cosineDistance({0.0, 0.0}, {1.0, 2.0})));
    EXPECT_TRUE(std::isnan(Vector::cosineSimilarity({}, {})));
    EXPECT_TRUE(std::isnan(Vector::cosineDistance({}, {})));
}

}  // namespace

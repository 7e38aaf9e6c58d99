/*
 * Computes cosine similarity with one dot product, used three ways: each vector with itself gives
 * its squared magnitude, and the pair together gives the numerator.
 */
#include "Parley/Vector.h"

#include <algorithm>
#include <cmath>

namespace parley {
namespace {

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    const std::size_t count = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < count; ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

}  // namespace

double Vector::cosineSimilarity(const std::vector<double>& a, const std::vector<double>& b) {
    const double magnitudeA = std::sqrt(dot(a, a));
    const double magnitudeB = std::sqrt(dot(b, b));
    // For a = {3, 4} and b = {6, 8}: dot(a, b) = 50 and the magnitudes are 5 and 10, so the result
    // is 1.0 and the distance is 0.0.
    return dot(a, b) / (magnitudeB * magnitudeA);
}

double Vector::cosineDistance(const std::vector<double>& a, const std::vector<double>& b) {
    return 1.0 - cosineSimilarity(a, b);
}

}  // namespace parley

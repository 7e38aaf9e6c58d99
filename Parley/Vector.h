#pragma once

#include <vector>

namespace parley {

// Cosine similarity of vectors of doubles (embedding vectors). Nothing is
// checked: the dot product runs over the common prefix of two arrays of
// different lengths while each magnitude covers its whole array, and a zero
// magnitude gives NaN or an infinity as floating-point division does.
struct Vector {
    // dot(a, b) / (|b| * |a|), summed left to right from 0.0.
    static double cosineSimilarity(const std::vector<double>& a, const std::vector<double>& b);
    // 1.0 minus the similarity.
    static double cosineDistance(const std::vector<double>& a, const std::vector<double>& b);
};

}  // namespace parley

#pragma once

#include <QString>
#include <vector>

namespace platform {

// A point in normalised image coordinates: 0 to 1 on both axes, origin at the
// bottom-left corner of the image, y growing upwards.
struct NormalizedPoint {
    double x = 0;
    double y = 0;
};

// One reading of a piece of text with how sure the engine is of it (0 to 1).
struct RecognizedText {
    QString string;
    float confidence = 0;
};

// One recognised text line: its four corners and its readings, best first.
// A reading separates the words by one space, and by more where a wide gap
// in the image separates columns, so that the columns keep their places.
struct RecognizedTextObservation {
    NormalizedPoint topLeft;
    NormalizedPoint topRight;
    NormalizedPoint bottomLeft;
    NormalizedPoint bottomRight;
    std::vector<RecognizedText> candidates;

    // At most `maxCount` readings, best first.
    std::vector<RecognizedText> topCandidates(std::size_t maxCount) const;
};

}  // namespace platform

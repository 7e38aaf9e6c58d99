/*
 * Copies the first maxCount readings, or all of them when fewer exist; zero gives none.
 */
#include "Platform/Vision/RecognizedTextObservation.h"

#include <algorithm>

namespace platform {

std::vector<RecognizedText> RecognizedTextObservation::topCandidates(std::size_t maxCount) const {
    const std::size_t count = std::min(maxCount, candidates.size());
    return {candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace platform

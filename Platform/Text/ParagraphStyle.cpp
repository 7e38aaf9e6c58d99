/*
 * Builds the default tab stops and the one shared style with every setting at its default.
 */
#include "Platform/Text/ParagraphStyle.h"

namespace platform {

std::vector<TextTab> paragraph_defaults::tabStops() {
    std::vector<TextTab> stops;
    stops.reserve(kTabStopCount);
    // Counting from 1 puts the first stop at 28 rather than 0, and the twelfth at 336.
    for (int i = 1; i <= kTabStopCount; ++i) {
        stops.push_back({TextAlignment::left, kTabStopInterval * i});
    }
    return stops;
}

const ParagraphStyle& ParagraphStyle::defaultStyle() {
    static const ParagraphStyle style;
    return style;
}

}  // namespace platform

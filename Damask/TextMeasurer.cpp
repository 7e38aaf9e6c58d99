/*
 * Holds one process-wide measurer in a function-local static, created on first use as the
 * Qt-backed one, which hands it out or replaces it.
 */
#include "Damask/TextMeasurer.h"

#include <utility>

#include "Platform/Text/AttributedTextLayout.h"

namespace damask {

namespace {

std::shared_ptr<const TextMeasurer>& sharedStorage() {
    static std::shared_ptr<const TextMeasurer> measurer = std::make_shared<const QtTextMeasurer>();
    return measurer;
}

}  // namespace

std::shared_ptr<const TextMeasurer> TextMeasurer::shared() {
    return sharedStorage();
}

void TextMeasurer::setShared(std::shared_ptr<const TextMeasurer> measurer) {
    // Callers that already hold the earlier pointer from shared() keep using the earlier measurer.
    sharedStorage() = std::move(measurer);
}

double QtTextMeasurer::width(const platform::AttributedString& text) const {
    return platform::boundingSize(text).width();
}

}  // namespace damask

#pragma once

#include <memory>

#include "Platform/Text/AttributedString.h"

namespace damask {

// Measures how wide styled text is when laid out on one line, in points. Tab
// stops are placed with it. The process-wide measurer draws on Qt's font
// metrics; tests put in one with fixed widths.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual double width(const platform::AttributedString& text) const = 0;

    // The measurer in force; not guarded, so set it before styling starts.
    static std::shared_ptr<const TextMeasurer> shared();
    static void setShared(std::shared_ptr<const TextMeasurer> measurer);
};

// The measurer backed by Qt's font metrics.
class QtTextMeasurer : public TextMeasurer {
public:
    double width(const platform::AttributedString& text) const override;
};

}  // namespace damask

#pragma once

#include <QColor>
#include <QString>
#include <memory>

#include "Damask/StringStyle.h"
#include "Damask/TextMeasurer.h"
#include "Platform/Text/AttributeNames.h"
#include "Platform/Text/AttributeValue.h"
#include "Platform/Text/AttributedString.h"

namespace damask::testing {

// Names the tests of this folder spell without their namespace; a test brings
// them in with `using namespace damask::testing`.
namespace attribute = platform::attribute;
using Part = StringStyle::Part;
using platform::AttributedString;
using platform::AttributeValue;

// Every UTF-16 unit is `unitWidth` points wide, whatever its font.
class FixedWidthMeasurer : public TextMeasurer {
public:
    explicit FixedWidthMeasurer(double unitWidth) : unitWidth_(unitWidth) {}
    double width(const platform::AttributedString& text) const override { return unitWidth_ * text.length(); }

private:
    double unitWidth_;
};

// Puts a measurer in force for one scope and restores the previous one.
class ScopedMeasurer {
public:
    explicit ScopedMeasurer(std::shared_ptr<const TextMeasurer> measurer)
        : previous_(TextMeasurer::shared()) {
        TextMeasurer::setShared(std::move(measurer));
    }
    ~ScopedMeasurer() { TextMeasurer::setShared(previous_); }

private:
    std::shared_ptr<const TextMeasurer> previous_;
};

// The plain text of each run, in order.
inline QStringList runTexts(const platform::AttributedString& text) {
    QStringList texts;
    for (const auto& run : text.runs()) {
        texts << text.string().mid(run.range.location, run.range.length);
    }
    return texts;
}

inline const QColor kRed{255, 0, 0};
inline const QColor kGreen{0, 128, 0};
inline const QColor kBlue{0, 0, 255};
inline const QColor kYellow{255, 255, 0};

}  // namespace damask::testing

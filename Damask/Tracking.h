#pragma once

#include "Platform/Text/Font.h"

namespace damask {

// Letter spacing: in points, or in thousandths of the font's point size (the
// unit design tools use).
struct Tracking {
    enum class Unit { point, adobe };

    Unit unit = Unit::point;
    double value = 0;

    static Tracking point(double points) { return {Unit::point, points}; }
    static Tracking adobe(double thousandths) { return {Unit::adobe, thousandths}; }

    // The kerning in points for text in `font`. Thousandths need a font: without
    // one a line is printed and the kerning is 0.
    double kerning(const platform::Font* font) const;

    bool operator==(const Tracking&) const = default;
};

}  // namespace damask

/*
 * Turns tracking into kerning points: point values pass through; thousandths scale by the font's
 * point size.
 */
#include "Damask/Tracking.h"

#include "Damask/MisuseLog.h"

namespace damask {

double Tracking::kerning(const platform::Font* font) const {
    if (unit == Unit::point) {
        return value;
    }
    if (!font) {
        logMisuse("Can not apply tracking to style when no font is defined, using 0 instead");
        return 0;
    }
    // For example, 50 thousandths at 12 pt give 0.6 pt.
    return value / 1000.0 * font->pointSize();
}

}  // namespace damask

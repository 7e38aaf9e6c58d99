#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace scrivloom {

// Where a popup of `size` opens for a control whose global frame is
// `anchor`, on a screen whose usable area is `available` (the screen less
// panels and docks). Below the control with their left edges aligned, as
// long as that fits; a popup that would cross the right edge opens leftwards
// from the control's right edge instead, and one that would cross the bottom
// opens above the control. Whatever still sticks out is pushed inside, and a
// popup larger than the area is cut to it, so the result always lies wholly
// within `available`. Pure: no widget is touched.
QRect popupGeometry(const QRect& anchor, const QSize& size, const QRect& available);

// Gives `popup` its size hint and places it under `anchor` by the rule above,
// on the usable area of the screen that shows `anchor`.
void placePopup(QWidget& popup, const QWidget& anchor);

}  // namespace scrivloom

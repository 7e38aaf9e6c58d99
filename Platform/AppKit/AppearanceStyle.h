#pragma once

#include <QProxyStyle>

namespace platform {

// The style the application draws with once a light or dark appearance is
// chosen: Fusion, which takes every colour from the palette, with the two
// places where Fusion does not:
// - the box of a check box or a radio button gets a frame in the palette's
//   Mid colour (Fusion derives its frame from the window colour, which on a
//   dark window leaves an unchecked box without a visible edge);
// - the overflow mark "»" of menu bars and toolbars is drawn in the
//   application palette's button text at the moment it is painted (Fusion's
//   is a black picture, lost on a dark bar).
// Owned by the application once set with QApplication::setStyle. Main thread.
class AppearanceStyle : public QProxyStyle {
public:
    AppearanceStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace platform

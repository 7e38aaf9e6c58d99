#pragma once

#include <QIcon>
#include <QString>

namespace scrivloom {

// The toolbar's images, drawn in the palette's text colour so they suit
// light and dark windows without an icon theme: "link.circle",
// "link.circle.fill", "pin.circle", "pin.circle.fill", "sidebar.right",
// "text.append", "checkmark.seal.fill" and "clock". An unknown name gives an
// empty circle.
QIcon toolbarImage(const QString& symbolName);

}  // namespace scrivloom

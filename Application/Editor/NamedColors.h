#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace scrivloom {

// The application's colours by name, each with a value for light and one for
// dark appearance. The value answered is the one of the appearance in force
// when asked, so text styled again after a change of theme follows it.

// True when the application's palette has a dark window colour.
bool isDarkAppearance();

// The colour named `name` ("WikiLink": links in the note; "RulerText" and
// "RulerBackground": the line-number gutter), or nothing for a
// name the application does not have.
std::optional<QColor> namedColor(const QString& name);
// The colour named `name` in the dark appearance when `dark`, else in the
// light one, whatever the appearance in force.
std::optional<QColor> namedColor(const QString& name, bool dark);

// The colour of body text in the current appearance: the palette's text
// colour, or black where there is no GUI application.
QColor textColor();
// The colour of body text in the dark appearance when `dark`, else in the
// light one, whatever the appearance in force; black where there is no
// widget application.
QColor textColor(bool dark);

}  // namespace scrivloom

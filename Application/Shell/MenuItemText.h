#pragma once

#include <QString>

namespace scrivloom {

// Titles as menu items show them. The toolkit reads an "&" in an item's text
// as the mark of the keyboard letter after it, and "&&" as one "&" shown.
// A title that names something of the person's (a script's file name, a
// command run last) is shown as it is.

// The text of a menu item that shows `title` as it is, with no keyboard
// letter.
QString menuItemText(const QString& title);

// The title a menu item with the text `text` shows: the marks of keyboard
// letters taken out, "&&" read as "&".
QString shownMenuItemTitle(const QString& text);

}  // namespace scrivloom

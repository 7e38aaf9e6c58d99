#pragma once

#include <QList>
#include <QPalette>

class QString;
class QWidget;

namespace platform::ApplicationControl {

// The application's own top-level windows, front-most first, hidden ones last.
QList<QWidget*> orderedWindows();

// Gets the application out of the way: every visible top-level window is
// minimised (Linux desktops have no "hide application").
void hide();

// Shows `window` (unminimised), raises it and asks the window manager for
// the focus even while another program is active. A window that was hidden
// comes back where it was.
void activateIgnoringOtherApps(QWidget* window);

// Gives `sheet`, shown window-modal over `window` (null: nothing), the
// actions of `window` whose keys hold in the whole application (its menu
// bar's Quit). Qt lets no key act through a window that a modal one blocks,
// so without them those keys are dead while the sheet is open.
void shareApplicationShortcuts(QWidget& sheet, const QWidget* window);

// Sets `title` as the title of the top-level `window`, and the desktop shows
// it as it is: Qt otherwise hands the window manager the title followed by
// the application's display name ("Settings — Scrivloom").
void setExactWindowTitle(QWidget* window, const QString& title);

enum class Appearance { Light, Dark };
// Sets the application's light or dark palette for every window.
void setAppearance(Appearance appearance);
// Gives the application back the style and palette of the desktop it was
// started on, as before any setAppearance().
void followSystemAppearance();
// The palette that setAppearance() installs for `appearance`.
QPalette paletteOf(Appearance appearance);
// Dark when the application's windows are drawn light on dark.
Appearance currentAppearance();

}  // namespace platform::ApplicationControl

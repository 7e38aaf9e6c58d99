#pragma once

#include <QString>

namespace scrivloom {

// How a command's title is shown. Stored titles stay as they are (they key
// the run counters, "command_run_Keep Lines Containing..."); only what a
// person reads follows one style.

// `title` without the "..." or "…" some stored titles end in: the title of
// a prompt's window, short and without dots.
QString shortTitle(const QString& title);

// `title` as a menu item or a palette row shows it: the short title, ending
// in one "…" exactly when the command asks something before it acts.
QString itemTitle(const QString& title, bool asksFirst);

// `title` spelt as a person reads and types it. Two stored titles spell
// "Non-ASCII" with a lower-case L ("Remove All Non-ASCIl Characters");
// everything else comes back unchanged.
QString readableSpelling(const QString& title);

}  // namespace scrivloom

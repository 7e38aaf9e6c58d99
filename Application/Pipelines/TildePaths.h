#pragma once

#include <QString>

namespace scrivloom {

// A path's leading "~" (the user's home folder: HOME, or when HOME is unset
// or empty the account's folder in the password database) or "~name" (that
// user's home folder) written out in full. Anything else, and a "~name" of no
// known user, comes back unchanged.
QString expandingTildeInPath(const QString& path);

// A path inside the user's home folder (the one "~" stands for above) written
// with a leading "~" instead; any other path comes back unchanged.
QString abbreviatingWithTildeInPath(const QString& path);

}  // namespace scrivloom

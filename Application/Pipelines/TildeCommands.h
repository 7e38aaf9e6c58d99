#pragma once

#include <QString>

namespace scrivloom {

// Every line that holds a "~" with that tilde written out; other lines stay
// as they are. Line ends become line feeds.
QString expandingTildeInLines(const QString& text);

// Every line that is a path inside the home folder with a leading "~".
// Line ends become line feeds.
QString abbreviatingTildeInLines(const QString& text);

}  // namespace scrivloom

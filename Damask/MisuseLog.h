#pragma once

#include <QString>

namespace damask {

// Recoverable misuse (an unknown style name, tracking without a font) is a
// diagnostic of the "scrivloom.damask" category, at the information level:
// quiet unless asked for (QT_LOGGING_RULES="scrivloom.damask.info=true").
// Any thread.
void logMisuse(const QString& line);

}  // namespace damask

#pragma once

#include <QString>

namespace damask {

// Recoverable misuse is reported as one line on standard output.
void printLine(const QString& line);

}  // namespace damask

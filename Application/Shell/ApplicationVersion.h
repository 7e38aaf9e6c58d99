#pragma once

#include <QString>

namespace scrivloom {

// The version of this build ("0.1.0"): the project's version as the build
// was configured with it. What --version prints and the About window shows;
// the application object carries it to the rest of the program.
QString applicationVersion();

}  // namespace scrivloom

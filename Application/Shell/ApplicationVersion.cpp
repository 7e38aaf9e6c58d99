/*
 * Turns the build's SCRIVLOOM_VERSION macro into the application's version string.
 */
#include "Application/Shell/ApplicationVersion.h"

namespace scrivloom {

QString applicationVersion() {
    return QStringLiteral(SCRIVLOOM_VERSION);
}

}  // namespace scrivloom

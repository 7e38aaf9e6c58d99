/*
 * Logs misuse lines at information level, which this category hides by default.
 */
#include "Damask/MisuseLog.h"

#include <QLoggingCategory>

namespace damask {

namespace {

Q_LOGGING_CATEGORY(lcDamask, "scrivloom.damask", QtWarningMsg)

}  // namespace

void logMisuse(const QString& line) {
    qCInfo(lcDamask).noquote() << line;
}

}  // namespace damask

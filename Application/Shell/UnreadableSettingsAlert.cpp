/*
 * Turns the record of a settings file that could not be read into an alert with a title, a message
 * and an empty third member. The message depends on whether the file was moved aside. A non-empty
 * keptIn path names where the file is kept. An empty one means the move failed, and moveFailure
 * gives the reason instead.
 */
#include "Application/Shell/UnreadableSettingsAlert.h"

namespace scrivloom {

platform::Alert unreadableSettingsAlert(const platform::UnreadableSettingsFile& met) {
    const QString file = QString::fromStdString(met.file.string());
    const QString why = QString::fromStdString(met.why);
    // With an empty keptIn, no copy exists to name, so the message says the file is left in place
    // and that nothing is saved until the next start.
    if (met.keptIn.empty()) {
        return {
            QStringLiteral("The settings file could not be read."),
            QStringLiteral("%1 could not be read as settings (%2), nor moved aside (%3). It is left as it "
                           "is, and settings changed before the next start are not saved.")
                .arg(file, why, QString::fromStdString(met.moveFailure)),
            {}};
    }
    return {QStringLiteral("The settings file could not be read."),
            QStringLiteral("%1 could not be read as settings (%2). It is kept unchanged in %3, and the "
                           "settings in use are saved to a new file in its place.")
                .arg(file, why, QString::fromStdString(met.keptIn.string())),
            {}};
}

}  // namespace scrivloom

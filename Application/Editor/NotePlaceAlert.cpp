/*
 * Builds the two alerts about the note's place. Each returns a platform::Alert of a title, words
 * filled in with QString::arg, and an empty third member, converting `why` and the reason with
 * QString::fromStdString.
 */
#include "Application/Editor/NotePlaceAlert.h"

namespace scrivloom {

// %1 is `why` and %2 is the note file's local path, which toLocalFile gives empty for a URL that
// is not a local file.
platform::Alert passedOverNotePathAlert(const std::string& why, const QUrl& noteFile) {
    return {
        QStringLiteral("The note is kept at its usual place."),
        QStringLiteral("The setting \"customFilePath\" names no place for the note: %1. Only a full path, "
                       "starting with \"/\", can name one. The note is read from and saved to %2.")
            .arg(QString::fromStdString(why), noteFile.toLocalFile()),
        {}};
}

platform::Alert unusableNotePlaceAlert(const UnusableNotePlace& place) {
    // `named` begins both sentences below, so each form must read on into "cannot".
    const QString named = place.namedBySetting
                              ? QStringLiteral("The setting \"customFilePath\" names a place that")
                              : QStringLiteral("The note's usual place");
    const QString reason = QString::fromStdString(place.reason());
    // Both branches use the same `named` and `reason`; they differ in title and wording.
    if (place.unopened) {
        return {QStringLiteral("The note is not opened."),
                QStringLiteral("%1 cannot hold the note: %2. Nothing is read from there, and nothing typed "
                               "here is saved over what is there, nor anywhere else.")
                    .arg(named, reason),
                {}};
    }
    return {QStringLiteral("The note cannot be saved."),
            QStringLiteral("%1 cannot take saves: %2. The note is read from there, but nothing typed here is "
                           "saved until the folder can be written, nor anywhere else.")
                .arg(named, reason),
            {}};
}

}  // namespace scrivloom

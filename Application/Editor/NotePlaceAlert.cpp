#include "Application/Editor/NotePlaceAlert.h"

namespace scrivloom {

platform::Alert passedOverNotePathAlert(const std::string& why, const QUrl& noteFile) {
    return {
        QStringLiteral("The note is kept at its usual place."),
        QStringLiteral("The setting \"customFilePath\" names no place for the note: %1. Only a full path, "
                       "starting with \"/\", can name one. The note is read from and saved to %2.")
            .arg(QString::fromStdString(why), noteFile.toLocalFile()),
        {}};
}

}  // namespace scrivloom

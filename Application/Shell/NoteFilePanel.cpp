#include "Application/Shell/NoteFilePanel.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace scrivloom {

platform::SavePanel noteFilePanel() {
    // Where people keep what they write, not the folder the program happened
    // to be started from.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder =
        !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
    return {{QStringLiteral("txt"), QStringLiteral("md")}, folder, QStringLiteral("Note.txt")};
}

}  // namespace scrivloom

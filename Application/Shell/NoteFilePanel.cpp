#include "Application/Shell/NoteFilePanel.h"

namespace scrivloom {

platform::SavePanel noteFilePanel() {
    // Where people keep what they write, not the folder the program happened
    // to be started from.
    return {{QStringLiteral("txt"), QStringLiteral("md")},
            platform::documentsFolder(),
            QStringLiteral("Note.txt")};
}

}  // namespace scrivloom

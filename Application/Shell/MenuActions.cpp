#include "Application/Shell/AppDelegate.h"

namespace scrivloom {

void AppDelegate::newText() {
    if (NoteEditing* editor = currentTextEditorViewController()) {
        editor->replaceAllText(QString());
        showMainWindow();
    }
}

void AppDelegate::setDefaultAction(int action) {
    platform::UserDefaults::standard().setInteger(action, "defaultAction");
}

}  // namespace scrivloom

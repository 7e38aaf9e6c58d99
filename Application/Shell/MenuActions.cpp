/*
 * Menu handlers of the application delegate: New Text empties the front editor and shows the
 * window; the default action is stored.
 */
#include "Application/Commands/Settings.h"
#include "Application/Shell/AppDelegate.h"

namespace scrivloom {

void AppDelegate::newText() {
    if (NoteEditing* editor = currentTextEditorViewController()) {
        editor->replaceAllText(QString());
        showMainWindow();
    }
}

void AppDelegate::setDefaultAction(int action) {
    settings::defaultAction().set(action);
}

}  // namespace scrivloom

#include "Application/Shell/EditorActions.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include "Application/Editor/EditorSelectors.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/NoteEditing.h"

namespace scrivloom {

void addEditorActions(ActionRegistry& actions) {
    struct EditorAction {
        const char* selector;
        void (NoteEditing::*action)();
        QString title;
        QList<QKeySequence> keys;
    };
    const EditorAction editorActions[] = {
        {selectors::kSelectCurrentLine, &NoteEditing::selectCurrentLine, QObject::tr("Select Line"), {}},
        {selectors::kSelectCurrentWord, &NoteEditing::selectCurrentWord, QObject::tr("Select Word"), {}},
        {selectors::kSelectCurrentParagraph,
         &NoteEditing::selectCurrentParagraph,
         QObject::tr("Select Paragraph"),
         {}},
        // Control with "=" as well: on most layouts "+" is a shifted "=",
        // and people press the key without Shift.
        {selectors::kIncreaseFontSize, &NoteEditing::increaseFontSize, QObject::tr("Increase Font Size"),
         QKeySequence::keyBindings(QKeySequence::ZoomIn) << QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        {selectors::kDecreaseFontSize,
         &NoteEditing::decreaseFontSize,
         QObject::tr("Decrease Font Size"),
         {QKeySequence::ZoomOut}},
        {selectors::kDefaultFontSize,
         &NoteEditing::defaultFontSize,
         QObject::tr("Default Font Size"),
         {QKeySequence(Qt::CTRL | Qt::Key_0)}},
        {selectors::kGoToLineNumber,
         &NoteEditing::goToLineNumber,
         QObject::tr("Go to Line…"),
         {QKeySequence(Qt::CTRL | Qt::Key_L)}},
    };
    for (const EditorAction& editorAction : editorActions) {
        actions.add(
            editorAction.selector,
            ActionRules::onEditor(editorAction.action).shownAs(editorAction.title, editorAction.keys));
    }
}

}  // namespace scrivloom

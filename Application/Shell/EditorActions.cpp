#include "Application/Shell/EditorActions.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include "Application/Editor/EditorSelectors.h"
#include "Application/Editor/NotePane.h"
#include "Application/Shell/ActionRegistry.h"

namespace scrivloom {

void addEditorActions(ActionRegistry& actions) {
    struct EditorAction {
        const char* selector;
        void (NotePane::*action)();
        QString title;
        QList<QKeySequence> keys;
    };
    const EditorAction editorActions[] = {
        {selectors::kSelectCurrentLine, &NotePane::selectCurrentLine, QObject::tr("Select Line"), {}},
        {selectors::kSelectCurrentWord, &NotePane::selectCurrentWord, QObject::tr("Select Word"), {}},
        {selectors::kSelectCurrentParagraph,
         &NotePane::selectCurrentParagraph,
         QObject::tr("Select Paragraph"),
         {}},
        // Control with "=" as well: on most layouts "+" is a shifted "=",
        // and people press the key without Shift.
        {selectors::kIncreaseFontSize, &NotePane::increaseFontSize, QObject::tr("Increase Font Size"),
         QKeySequence::keyBindings(QKeySequence::ZoomIn) << QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        {selectors::kDecreaseFontSize,
         &NotePane::decreaseFontSize,
         QObject::tr("Decrease Font Size"),
         {QKeySequence::ZoomOut}},
        {selectors::kDefaultFontSize,
         &NotePane::defaultFontSize,
         QObject::tr("Default Font Size"),
         {QKeySequence(Qt::CTRL | Qt::Key_0)}},
        {selectors::kGoToLineNumber,
         &NotePane::goToLineNumber,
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

/*
 * Registers the front editor's actions in an ActionRegistry and hooks some of them into a window.
 * addEditorActions adds two kinds: NotePane member functions wrapped by ActionRules::onEditor, and
 * the line actions of kLineActions, which reach the editor's text view and call into its
 * LineActions. offerEditorActions then reads back, by selector, the line actions that
 * addEditorActions added, puts them on the window so their keys work there, and gives the view a
 * callback that builds its context menu from the editing items.
 */
#include "Application/Shell/EditorActions.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include "Application/Editor/EditorSelectors.h"
#include "Application/Editor/LineActions.h"
#include "Application/Editor/NotePane.h"
#include "Application/Editor/NoteTextView.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/EditingActions.h"

namespace scrivloom {

namespace {

// The line actions: a selector, its title, its keys and what it does to
// the view's line actions.
struct LineAction {
    const char* selector;
    const char* title;
    QKeySequence key;
    // Given the view's LineActions; called only when the front editor has a text view.
    void (*act)(LineActions& lines);
};
// Both addEditorActions and offerEditorActions walk this one table, so every line action that is
// registered is also put on the window.
const LineAction kLineActions[] = {
    {selectors::kBold, QT_TR_NOOP("Bold"), QKeySequence(Qt::CTRL | Qt::Key_B),
     [](LineActions& lines) { lines.wrapSelection(kBoldMarker); }},
    {selectors::kItalic, QT_TR_NOOP("Italic"), QKeySequence(Qt::CTRL | Qt::Key_I),
     [](LineActions& lines) { lines.wrapSelection(kItalicMarker); }},
    {selectors::kIndentLine, QT_TR_NOOP("Indent Line"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
     [](LineActions& lines) { lines.indentLine(std::nullopt, IndentStyle::Spaces); }},
    {selectors::kIndentLineAsBulletedItem, QT_TR_NOOP("Indent Line as Bulleted Item"),
     QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_8),
     [](LineActions& lines) { lines.indentLine(std::nullopt, IndentStyle::BulletItem); }},
    {selectors::kIndentLineAsDashedItem, QT_TR_NOOP("Indent Line as Dashed Item"),
     QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Minus),
     [](LineActions& lines) { lines.indentLine(std::nullopt, IndentStyle::DashItem); }},
    {selectors::kOutdentLine, QT_TR_NOOP("Outdent Line"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
     [](LineActions& lines) { lines.outdentLine(std::nullopt); }},
};

}  // namespace

void addEditorActions(ActionRegistry& actions) {
    // Unlike LineAction, this takes a list of keys, since Increase Font Size has two, and its
    // title is translated while the table is built.
    struct EditorAction {
        const char* selector;
        void (NotePane::*action)();
        QString title;
        QList<QKeySequence> keys;
    };
    // An empty key list leaves the three select actions without a shortcut.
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
        // Each member function is bound through onEditor, so the action acts on whatever editor
        // ActionRules hands it, not on one fixed pane.
        actions.add(
            editorAction.selector,
            ActionRules::onEditor(editorAction.action).shownAs(editorAction.title, editorAction.keys));
    }
    for (const LineAction& line : kLineActions) {
        // The lambda captures only the function pointer, by value. An editor without a text view
        // makes the action do nothing.
        actions.add(line.selector, ActionRules::onEditor([act = line.act](NotePane& editor) {
                                       if (NoteTextView* view = editor.textView()) {
                                           act(view->lineActions());
                                       }
                                   }).shownAs(QObject::tr(line.title), {line.key}));
    }
}

void offerEditorActions(const ActionRegistry& actions, QWidget& window, NotePane& editor) {
    for (const LineAction& line : kLineActions) {
        // The line actions have no menu, so adding them to the window is what lets their single
        // keys fire there.
        window.addAction(actions.action(line.selector));
    }
    if (NoteTextView* view = editor.textView()) {
        // The callback captures the registry by reference, so the registry must outlive the view.
        // The list is rebuilt on each call from the registry's current actions.
        view->menuItems = [&actions] { return editingMenuItems(actions); };
    }
}

}  // namespace scrivloom

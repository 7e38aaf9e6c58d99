/*
 * Builds the note view's context menu, which deletes itself when it closes. When the view supplies
 * menuItems, those actions go in as given and nothing else is added. Otherwise a fixed set of edit
 * items is built through addItem. Each item is wired to a NoteTextView slot and enabled according
 * to the view's state at the moment the menu is built.
 */
#include "Application/Editor/NoteContextMenu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTextDocument>

#include "Application/Editor/NoteTextView.h"

namespace scrivloom {

namespace {

// Besides adding the action, gives it an object name, its standard shortcut and its enabled state.
// UnknownKey, as passed for Delete, leaves the item without a key.
void addItem(QMenu& menu, const QString& name, const QString& title, QKeySequence::StandardKey key,
             bool enabled, NoteTextView& view, void (NoteTextView::*slot)()) {
    QAction* item = menu.addAction(title, &view, slot);
    item->setObjectName(name);
    item->setShortcut(key);
    item->setEnabled(enabled);
}

}  // namespace

QMenu* makeNoteContextMenu(NoteTextView& view) {
    auto* menu = new QMenu(&view);
    // Parented to the view, the menu also goes when the view does.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (view.menuItems) {
        for (QAction* item : view.menuItems()) {
            if (item != nullptr) {
                menu->addAction(item);
            } else {
                menu->addSeparator();
            }
        }
        return menu;
    }
    // Greyed as the note's edits are refused, so that an item the person
    // sees offered goes in.
    const bool editable = view.isEditable() && !view.note().refusal();
    const bool selection = view.textCursor().hasSelection();
    const QTextDocument* document = view.document();
    addItem(*menu, QStringLiteral("edit-undo"), NoteTextView::tr("&Undo"), QKeySequence::Undo,
            editable && view.note().isUndoAvailable(), view, &NoteTextView::undo);
    addItem(*menu, QStringLiteral("edit-redo"), NoteTextView::tr("&Redo"), QKeySequence::Redo,
            editable && view.note().isRedoAvailable(), view, &NoteTextView::redo);
    menu->addSeparator();
    addItem(*menu, QStringLiteral("edit-cut"), NoteTextView::tr("Cu&t"), QKeySequence::Cut,
            editable && selection, view, &NoteTextView::cut);
    // Copy needs only a selection, since it leaves the note unchanged.
    addItem(*menu, QStringLiteral("edit-copy"), NoteTextView::tr("&Copy"), QKeySequence::Copy, selection,
            view, &NoteTextView::copy);
    addItem(*menu, QStringLiteral("edit-paste"), NoteTextView::tr("&Paste"), QKeySequence::Paste,
            editable && !QGuiApplication::clipboard()->text().isEmpty(), view, &NoteTextView::paste);
    addItem(*menu, QStringLiteral("edit-delete"), NoteTextView::tr("Delete"), QKeySequence::UnknownKey,
            editable && selection, view, &NoteTextView::deleteSelection);
    menu->addSeparator();
    addItem(*menu, QStringLiteral("select-all"), NoteTextView::tr("Select All"), QKeySequence::SelectAll,
            !document->isEmpty(), view, &NoteTextView::selectAll);
    return menu;
}

}  // namespace scrivloom

#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "Application/Editor/LineEdits.h"

class QAction;
class QKeySequence;

namespace scrivloom {

class NoteTextView;

// The text view's editing actions on the caret's line and selection: bold
// and italic marks around the selection, and indenting or outdenting a line
// (LineEdits.h), from their shortcuts (the actions it adds to the view),
// from the menus and from swipes. Each is one undoable edit of the note,
// made through its lines and saved like typing; while the view takes no
// edit each does nothing but say so (NoteTextView::editRefused), as a typed
// key does. A child of the view it acts on; main thread only.
class LineActions : public QObject {
public:
    explicit LineActions(NoteTextView& view);

    // Bold, italic, indent (spaces, bulleted item, dashed item) and outdent
    // the caret's line, with their shortcuts, for the menus.
    QList<QAction*> actions() const { return actions_; }

    // Wraps the selection in `marker`; with nothing selected inserts the
    // pair with the caret between.
    void wrapSelection(QStringView marker);
    // Indents or outdents the line that holds the document position
    // `position`.
    void indentLine(qsizetype position, IndentStyle style);
    void outdentLine(qsizetype position);
    // A horizontal swipe at `point`: to the left indents the line there
    // (Shift: as a dashed item, Control: as a bulleted one), to the right
    // outdents it.
    void swipe(const QPoint& point, qreal horizontalDelta, Qt::KeyboardModifiers modifiers);

private:
    // Whether the view takes no edit now (a run, a preview): says so.
    bool refuses();
    // Makes `edit` (offsets of the note), and puts the caret at `caret`.
    void apply(const TextEdit& edit, std::optional<qsizetype> caret = std::nullopt);
    // The note's offset of the start and the text of the line that holds
    // the document position `position`.
    std::pair<qsizetype, QString> lineAt(qsizetype position) const;
    void add(const QString& title, const QKeySequence& shortcut, std::function<void()> run);

    NoteTextView& view_;
    QList<QAction*> actions_;
};

}  // namespace scrivloom

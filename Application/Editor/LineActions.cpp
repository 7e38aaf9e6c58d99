#include "Application/Editor/LineActions.h"

#include <QAction>
#include <QTextBlock>

#include "Application/Editor/NoteTextView.h"

namespace scrivloom {

LineActions::LineActions(NoteTextView& view) : QObject(&view), view_(view) {
    add(tr("Bold"), QKeySequence(Qt::CTRL | Qt::Key_B), [this] { wrapSelection(kBoldMarker); });
    add(tr("Italic"), QKeySequence(Qt::CTRL | Qt::Key_I), [this] { wrapSelection(kItalicMarker); });
    const auto caret = [this] { return static_cast<qsizetype>(view_.textCursor().position()); };
    add(tr("Indent Line"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
        [this, caret] { indentLine(caret(), IndentStyle::Spaces); });
    add(tr("Indent Line as Bulleted Item"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_8),
        [this, caret] { indentLine(caret(), IndentStyle::BulletItem); });
    add(tr("Indent Line as Dashed Item"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Minus),
        [this, caret] { indentLine(caret(), IndentStyle::DashItem); });
    add(tr("Outdent Line"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
        [this, caret] { outdentLine(caret()); });
}

void LineActions::add(const QString& title, const QKeySequence& shortcut, std::function<void()> run) {
    auto* action = new QAction(title, &view_);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    view_.addAction(action);
    actions_.append(action);
}

bool LineActions::refuses() {
    view_.note().finishReplacement();
    if (view_.isEditable()) {
        return false;
    }
    emit view_.editRefused();
    return true;
}

void LineActions::apply(const TextEdit& edit, std::optional<qsizetype> caret) {
    // An edit is an undo step of the whole note.
    view_.note().finishPuttingIn();
    NoteLines& lines = view_.lines();
    QTextCursor cursor(view_.document());
    cursor.setPosition(lines.positionOf(edit.location));
    cursor.setPosition(lines.positionOf(edit.location + edit.length), QTextCursor::KeepAnchor);
    lines.insert(cursor, edit.text);
    if (caret) {
        QTextCursor moved(view_.document());
        moved.setPosition(lines.positionOf(*caret));
        view_.setTextCursor(moved);
    }
}

void LineActions::wrapSelection(QStringView marker) {
    if (refuses()) {
        return;
    }
    const NoteLines& lines = view_.lines();
    const QTextCursor cursor = view_.textCursor();
    const QString selected = lines.text(cursor.selectionStart(), cursor.selectionEnd(), QStringLiteral("\n"));
    const qsizetype start = lines.offsetOf(cursor.selectionStart());
    const MarkEdit mark =
        scrivloom::wrapSelection(start, lines.offsetOf(cursor.selectionEnd()) - start, selected, marker);
    apply(mark.edit, mark.caret);
}

void LineActions::indentLine(qsizetype position, IndentStyle style) {
    if (refuses()) {
        return;
    }
    if (view_.swipePositive) {
        view_.swipePositive();
    }
    const auto [start, line] = lineAt(position);
    TextEdit edit =
        scrivloom::indentLine(line, view_.lines().offsetOf(static_cast<int>(position)) - start, style);
    edit.location += start;
    apply(edit);
    if (view_.shouldMarkDirty) {
        view_.shouldMarkDirty();
    }
}

void LineActions::outdentLine(qsizetype position) {
    if (refuses()) {
        return;
    }
    if (view_.swipeNegative) {
        view_.swipeNegative();
    }
    const auto [start, line] = lineAt(position);
    std::optional<TextEdit> edit =
        scrivloom::outdentLine(line, view_.lines().offsetOf(static_cast<int>(position)) - start);
    if (!edit) {
        return;
    }
    edit->location += start;
    apply(*edit);
    if (view_.shouldMarkDirty) {
        view_.shouldMarkDirty();
    }
}

std::pair<qsizetype, QString> LineActions::lineAt(qsizetype position) const {
    const NoteLines& lines = view_.lines();
    const QTextBlock block = view_.document()->findBlock(static_cast<int>(position));
    const QTextBlock first = lines.lineStart(block);
    const QTextBlock last = lines.lineEnd(block);
    return {lines.offsetOf(first.position()),
            lines.text(first.position(), last.position() + last.length() - 1, QStringLiteral("\n"))};
}

void LineActions::swipe(const QPoint& point, qreal horizontalDelta, Qt::KeyboardModifiers modifiers) {
    const int offset = view_.characterIndexAt(point);
    if (horizontalDelta > 0) {
        outdentLine(offset);
    } else if (horizontalDelta < 0) {
        const IndentStyle style = modifiers.testFlag(Qt::ShiftModifier)     ? IndentStyle::DashItem
                                  : modifiers.testFlag(Qt::ControlModifier) ? IndentStyle::BulletItem
                                                                            : IndentStyle::Spaces;
        indentLine(offset, style);
    }
}

}  // namespace scrivloom

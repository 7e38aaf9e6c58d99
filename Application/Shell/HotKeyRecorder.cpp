#include "Application/Shell/HotKeyRecorder.h"

#include <QKeyEvent>

namespace scrivloom {

namespace {

bool isPlainEscape(const QKeyEvent& event) {
    return event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier;
}

}  // namespace

HotKeyRecorder::HotKeyRecorder(QWidget* parent) : QKeySequenceEdit(parent) {
    connect(this, &QKeySequenceEdit::editingFinished, this, [this] { recording_ = false; });
}

bool HotKeyRecorder::event(QEvent* event) {
    // The field claims every key ahead of the shortcuts; an Escape that
    // would only start a recording is left to the window's Escape.
    if (event->type() == QEvent::ShortcutOverride && !recording_ &&
        isPlainEscape(*static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return false;
    }
    return QKeySequenceEdit::event(event);
}

void HotKeyRecorder::keyPressEvent(QKeyEvent* event) {
    if (recording_ && isPlainEscape(*event)) {
        // Nothing recorded: whoever listens shows the stored key again.
        clear();
        emit editingFinished();
        event->accept();
        return;
    }
    recording_ = true;
    QKeySequenceEdit::keyPressEvent(event);
}

}  // namespace scrivloom

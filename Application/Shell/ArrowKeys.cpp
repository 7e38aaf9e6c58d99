/*
 * Turns a key event into a call of the matching optional closure for the arrow, Return and Enter
 * keys; other keys do nothing.
 */
#include "Application/Shell/ArrowKeys.h"

#include <QKeyEvent>

namespace scrivloom {

namespace {

// An unset closure is skipped, so any key may be left unhandled.
void call(const std::function<void()>& closure) {
    if (closure) {
        closure();
    }
}

}  // namespace

void ArrowKeys::dispatch(const QKeyEvent& event, int selectedRow) {
    switch (event.key()) {
        case Qt::Key_Up:
            // Set before `up` runs, so the closure can read it. For example, selectedRow 0 gives
            // true.
            onTopRow = selectedRow == 0;
            call(up);
            break;
        case Qt::Key_Down:
            call(down);
            break;
        case Qt::Key_Left:
            call(left);
            break;
        case Qt::Key_Right:
            call(right);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            call(carriageReturn);
            break;
        default:
            break;
    }
}

}  // namespace scrivloom

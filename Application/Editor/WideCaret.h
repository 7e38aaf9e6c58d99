#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QRect>
#include <QRegion>

class QPainter;
class QPlainTextEdit;

namespace scrivloom {

// The caret the note's view draws in place of the text edit's own (whose
// width the view sets to 0): a pixel wide and `widening` more on each side,
// in the accent colour, blinking at the platform's rate while the view has
// the focus. It repaints its own box and nothing else: where it was last
// drawn and where it stands now, so that a key or a blink costs the view a
// caret's few pixels rather than the whole of the text in view. A child of
// the view, which owns it and calls paint() from its paintEvent. Main thread
// only.
class WideCaret : public QObject {
public:
    explicit WideCaret(QPlainTextEdit& view);

    // How far the caret is widened on each side, in pixels.
    qreal widening = 0.5;

    // Shows the caret where the view's cursor is and starts its blinking
    // anew, so that it stays on while the person types or moves it.
    void restart();
    // Takes the caret away and stops the blinking (the focus went).
    void stop();
    // Repaints where the caret was drawn and where it stands now: after its
    // cursor moved or a selection came or went, which hides it.
    void refresh();
    // Draws the caret on the view's viewport, in a paint of `repainted`,
    // where it shows: the view has the focus and takes edits, no text is
    // selected, and the blink is on.
    void paint(QPainter& painter, const QRegion& repainted);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // What drawing the caret at the view's cursor covers in the viewport,
    // with a pixel to spare each side for the antialiased edges.
    QRect box() const;

    QPlainTextEdit& view_;
    QBasicTimer timer_;
    bool blinkOn_ = true;
    // Where the caret drawn before is still on show.
    QRegion painted_;
};

}  // namespace scrivloom

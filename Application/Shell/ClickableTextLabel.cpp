/*
 * Turns a plain-text label into an optional link. setStyle rebuilds its alignment, colour and
 * underline from clickable_ and the hover state. The enter and leave handlers call setStyle, and a
 * release over a clickable label emits the click.
 */
#include "Application/Shell/ClickableTextLabel.h"

#include <QApplication>
#include <QMouseEvent>

namespace scrivloom {

ClickableTextLabel::ClickableTextLabel(QWidget* parent) : QLabel(parent), textAlignment() {
    setFocusPolicy(Qt::StrongFocus);
    setTextFormat(Qt::PlainText);
}

void ClickableTextLabel::setClickable(bool clickable) {
    clickable_ = clickable;
    setStyle(false);
}

void ClickableTextLabel::setStyle(bool hovered) {
    hovered_ = hovered;
    // An unset alignment falls back to right-aligned and vertically centred, reapplied on every
    // restyle.
    setAlignment(textAlignment == Qt::Alignment() ? Qt::AlignRight | Qt::AlignVCenter : textAlignment);
    // From the application's palette: the label's own one holds the colour
    // of its previous look.
    const QPalette system = QApplication::palette(this);
    const QColor ink = clickable_ ? system.color(QPalette::Link) : system.color(QPalette::WindowText);
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, ink);
    setPalette(colors);
    QFont look = font();
    // Underlined only when clickable and hovered; setClickable passes false, so it always clears
    // the underline.
    look.setUnderline(clickable_ && hovered);
    setFont(look);
}

void ClickableTextLabel::mousePressEvent(QMouseEvent* event) {
    // Swallowed: the click counts when the button comes up over the label.
    event->accept();
}

void ClickableTextLabel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (clickable_) {
        emit clickableLabelWasClicked(this);
    }
}

void ClickableTextLabel::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    setCursor(clickable_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Passing clickable_ means a label that is not clickable never counts as hovered.
    setStyle(clickable_);
}

void ClickableTextLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    setCursor(Qt::ArrowCursor);
    setStyle(false);
}

}  // namespace scrivloom

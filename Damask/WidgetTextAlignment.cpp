/*
 * Adapts the alignment constraint to Qt widgets: each widget becomes an item reporting its font's
 * ascent, cap height and x-height. An event filter on both widgets calls realign on font, size,
 * move, show and layout events; realign recomputes the constant and moves the first widget
 * vertically against the second's top.
 */
#include "Damask/WidgetTextAlignment.h"

#include <QEvent>
#include <QFontMetricsF>
#include <algorithm>

namespace damask {

std::optional<FontMetrics> WidgetAlignmentItem::fontMetrics() const {
    // QPointer clears itself when the widget is deleted, so a destroyed widget reads as having no
    // font.
    if (!widget_) {
        return std::nullopt;
    }
    const QFontMetricsF metrics(widget_->font());
    return FontMetrics{metrics.ascent(), metrics.capHeight(), metrics.xHeight()};
}

WidgetTextAlignment::WidgetTextAlignment(QWidget* first,
                                         TextAlignmentConstraint::TextAttribute firstAttribute,
                                         TextAlignmentConstraint::Relation relation, QWidget* second,
                                         TextAlignmentConstraint::TextAttribute secondAttribute,
                                         QObject* parent)
    : QObject(parent),
      first_(first),
      second_(second),
      constraint_(TextAlignmentConstraint::make(std::make_shared<WidgetAlignmentItem>(first), firstAttribute,
                                                relation, std::make_shared<WidgetAlignmentItem>(second),
                                                secondAttribute)) {
    first->installEventFilter(this);
    second->installEventFilter(this);
    realign();
}

void WidgetTextAlignment::realign() {
    if (!first_ || !second_) {
        return;
    }
    constraint_->itemsChanged();
    QWidget* parent = first_->parentWidget();
    // The second's top goes through the window into the first's parent coordinates, so the widgets
    // may have different parents; with no parent, the second's own position is used.
    const QPoint secondTop = parent ? second_->mapTo(parent->window(), QPoint(0, 0)) : second_->pos();
    const int secondY = parent ? parent->mapFrom(parent->window(), secondTop).y() : secondTop.y();
    const double target = secondY + constraint_->constant();
    double y = first_->y();
    // Second at y 40 with constant 6 gives target 46; with lessThanOrEqual, a first widget at 50
    // moves to 46 and one at 30 stays.
    switch (constraint_->relation()) {
        case TextAlignmentConstraint::Relation::equal:
            y = target;
            break;
        case TextAlignmentConstraint::Relation::lessThanOrEqual:
            y = std::min(y, target);
            break;
        case TextAlignmentConstraint::Relation::greaterThanOrEqual:
            y = std::max(y, target);
            break;
    }
    const int newY = static_cast<int>(std::lround(y));
    if (newY != first_->y()) {
        // Moving the first widget sends it a move event of its own; that one is ours.
        moving_ = true;
        first_->move(first_->x(), newY);
        moving_ = false;
    }
}

bool WidgetTextAlignment::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::LayoutRequest:
            // Events delivered while realign is moving the first widget are skipped, so realign
            // does not re-enter itself.
            if (!moving_ && (watched == first_ || watched == second_)) {
                realign();
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace damask

#include "Application/Editor/StatusLine.h"

#include <QEvent>
#include <QResizeEvent>

namespace scrivloom {

StatusLine::StatusLine(SelectableLabel* label, const QString& widest, QWidget* parent)
    : QWidget(parent), label_(label) {
    label_->setParent(this);
    label_->setSelectable(false);
    const QString shown = label_->text();
    label_->setText(widest);
    wanted_ = label_->sizeHint();
    label_->setText(shown);
    label_->installEventFilter(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    // Outside any layout, the label is placed here and nowhere else.
    label_->setGeometry(QRect(QPoint(0, 0), event->size()));
}

bool StatusLine::eventFilter(QObject* watched, QEvent* event) {
    // Selecting is kept while the mouse is over the label or some of its
    // text is selected (for its menu's Copy).
    if (watched == label_) {
        if (event->type() == QEvent::Enter) {
            label_->setSelectable(true);
        } else if (event->type() == QEvent::Leave && !label_->underMouse() && !label_->hasSelectedText()) {
            label_->setSelectable(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace scrivloom

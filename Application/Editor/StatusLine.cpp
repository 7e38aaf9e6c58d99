#include "Application/Editor/StatusLine.h"

#include <QEvent>
#include <QResizeEvent>

namespace scrivloom {

StatusLine::StatusLine(QLabel* label, const QString& widest, QWidget* parent)
    : QWidget(parent), label_(label) {
    label_->setParent(this);
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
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
    // A selection is kept while the label has the focus it took for it.
    if (watched == label_) {
        const bool mouseGoes = event->type() == QEvent::Leave && !label_->hasFocus();
        const bool focusGoes = event->type() == QEvent::FocusOut && !label_->underMouse();
        if (event->type() == QEvent::Enter) {
            label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        } else if (mouseGoes || focusGoes) {
            label_->setTextInteractionFlags(Qt::NoTextInteraction);
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace scrivloom

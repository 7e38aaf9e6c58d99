#include "Application/Shell/GlobalSpinnerView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>
#include <QToolTip>

namespace scrivloom {

namespace {
constexpr int kFrameMilliseconds = 50;
constexpr int kStepDegrees = 30;
}  // namespace

// The spinner holds its indicators weakly; this one forwards to the view
// while the view exists.
class GlobalSpinnerView::Indicator : public BusyIndicator {
public:
    explicit Indicator(GlobalSpinnerView* view) : view_(view) {}
    void startAnimation() override {
        if (view_) {
            view_->startAnimation();
        }
    }
    void stopAnimation() override {
        if (view_) {
            view_->stopAnimation();
        }
    }

private:
    QPointer<GlobalSpinnerView> view_;
};

GlobalSpinnerView::GlobalSpinnerView(QWidget* parent)
    : QWidget(parent), indicator_(std::make_shared<Indicator>(this)) {
    setToolTip(tr("Working… Click here or press Escape to cancel."));
    GlobalSpinner::registerIndicator(indicator_);
}

GlobalSpinnerView::~GlobalSpinnerView() = default;

QSize GlobalSpinnerView::sizeHint() const {
    return {18, 18};
}

void GlobalSpinnerView::startAnimation() {
    if (!animation_.isActive()) {
        animation_.start(kFrameMilliseconds, this);
    }
    showCancelCursor();
    update();
}

void GlobalSpinnerView::stopAnimation() {
    animation_.stop();
    unsetCursor();
    update();
}

void GlobalSpinnerView::showCancelCursor() {
    if (isAnimating() && cancellable_ && cancellable_()) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

bool GlobalSpinnerView::event(QEvent* event) {
    // Whether a click cancels changes as runs come and go under a still
    // spinning ring, so the pointer is chosen as it comes over it.
    if (event->type() == QEvent::Enter) {
        showCancelCursor();
    }
    // A tip that promises a cancel would mislead over a run that goes on
    // whatever is clicked or pressed.
    if (event->type() == QEvent::ToolTip && !(cancellable_ && cancellable_())) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void GlobalSpinnerView::mouseReleaseEvent(QMouseEvent* event) {
    if (isAnimating() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit cancelRequested();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void GlobalSpinnerView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != animation_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    angle_ = (angle_ + kStepDegrees) % 360;
    update();
}

void GlobalSpinnerView::paintEvent(QPaintEvent*) {
    if (!isAnimating()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height()) - 4;
    const QRectF ring((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPen pen(palette().color(QPalette::WindowText), 2.0);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts arcs in sixteenths of a degree, anticlockwise.
    painter.drawArc(ring, -angle_ * 16, 270 * 16);
}

}  // namespace scrivloom

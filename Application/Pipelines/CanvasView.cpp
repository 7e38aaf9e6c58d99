#include "Application/Pipelines/CanvasView.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace scrivloom {

CanvasView::CanvasView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setMinimumSize(320, 240);
}

QPointF CanvasView::boundsCenter() const {
    return QRectF(rect()).center();
}

void CanvasView::mousePressEvent(QMouseEvent* event) {
    canvas_.selectNode(event->position());
    update();
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    // The key may have been pressed after the gesture began; the state of
    // the keyboard now decides, as well as the event's.
    const bool linking =
        ((event->modifiers() | QGuiApplication::queryKeyboardModifiers()) & Qt::ControlModifier) != 0;
    canvas_.drag(event->position(), linking);
    update();
}

void CanvasView::mouseReleaseEvent(QMouseEvent*) {
    canvas_.finishLinkDrag();
    update();
    emit gestureEnded();
}

void CanvasView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    canvas_.draw(painter);
}

}  // namespace scrivloom

#pragma once

#include <QWidget>

#include "Application/Pipelines/PipelineCanvas.h"

namespace scrivloom {

// The pipeline editor's drawing surface: shows its PipelineCanvas and turns
// the pointer into the canvas's gesture. A press selects, a drag moves the
// selected node, and a drag that starts with Control held links the
// selected node to the one it is released on.
class CanvasView : public QWidget {
    Q_OBJECT

public:
    explicit CanvasView(QWidget* parent = nullptr);

    PipelineCanvas& canvas() { return canvas_; }
    const PipelineCanvas& canvas() const { return canvas_; }

    // The centre of the view's bounds, where the start node is placed.
    QPointF boundsCenter() const;

signals:
    // A gesture ended with the release: a node may have moved or a link
    // been made.
    void gestureEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    PipelineCanvas canvas_;
};

}  // namespace scrivloom

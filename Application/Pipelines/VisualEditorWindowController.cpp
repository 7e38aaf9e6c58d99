#include "Application/Pipelines/VisualEditorWindowController.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "Application/Pipelines/ZRunPipeline.h"

namespace scrivloom {

VisualEditorWindowController::VisualEditorWindowController(PipelineEditorHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), hooks_(std::move(hooks)) {
    setWindowTitle(tr("Pipeline"));
    resize(720, 480);
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    addNodeButton_ = new QPushButton(tr("Add Node"), this);
    runButton_ = new QPushButton(tr("Run"), this);
    buttons->addWidget(addNodeButton_);
    buttons->addStretch();
    buttons->addWidget(runButton_);
    layout->addLayout(buttons);
    canvasView = new CanvasView(this);
    layout->addWidget(canvasView, 1);
    connect(addNodeButton_, &QPushButton::clicked, this, [this] { showCommandPicker(); });
    connect(runButton_, &QPushButton::clicked, this, [this] { runPipeline(); });
}

void VisualEditorWindowController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Laid out by now, so the node sits in the middle of the canvas.
    addStartNode();
}

void VisualEditorWindowController::addStartNode() {
    if (startNodeAdded_ || !canvasView) {
        return;
    }
    startNodeAdded_ = true;
    canvasView->canvas().addStartNode(canvasView->boundsCenter());
    canvasView->repaint();
}

void VisualEditorWindowController::showCommandPicker() {
    if (!hooks_.openCommandPalette) {
        return;
    }
    QPointer<VisualEditorWindowController> weakSelf(this);
    hooks_.openCommandPalette([weakSelf](std::optional<CommandItem> item) {
        if (weakSelf) {
            weakSelf->addNode(item);
        }
    });
}

void VisualEditorWindowController::addNode(const std::optional<CommandItem>& item) {
    if (!item || !canvasView) {
        return;
    }
    addStartNode();
    // Placed clear of the nodes already there: on top of one, the start node
    // above all, it would hide it.
    canvasView->canvas().addNode(*item, canvasView->canvas().freeCenter(QRectF(canvasView->rect())));
    canvasView->update();
}

void VisualEditorWindowController::runPipeline() {
    if (!hooks_.runPipeline || !canvasView) {
        return;
    }
    addStartNode();
    hooks_.runPipeline(
        std::make_shared<ZRunPipeline>(ZRunPipeline::stepsOf(canvasView->canvas()), hooks_.makeCommand));
}

void VisualEditorWindowController::setRunPending(bool pending) {
    runButton_->setEnabled(!pending);
}

}  // namespace scrivloom

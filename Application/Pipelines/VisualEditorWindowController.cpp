#include "Application/Pipelines/VisualEditorWindowController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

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
    // Linking is a gesture nothing on the canvas shows: the window says it.
    auto* hint =
        new QLabel(tr("Drag with Ctrl held from one node to another to link them. Run sends the note from "
                      "\u201CText Input\u201D along the links."),
                   this);
    hint->setObjectName(QStringLiteral("linkHint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    runMessage_ = new QLabel(this);
    runMessage_->setObjectName(QStringLiteral("runMessage"));
    runMessage_->setWordWrap(true);
    // Its line stays, so the canvas does not jump as the message comes and goes.
    QSizePolicy keepsRoom = runMessage_->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    runMessage_->setSizePolicy(keepsRoom);
    runMessage_->hide();
    layout->addWidget(runMessage_);
    canvasView = new CanvasView(this);
    layout->addWidget(canvasView, 1);
    connect(canvasView, &CanvasView::gestureEnded, this, [this] {
        if (startIsLinked()) {
            runMessage_->hide();
        }
    });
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
    // Nothing after the start node: the run would hand the note back as it
    // was and look as if it had done something.
    if (!startIsLinked()) {
        runMessage_->setText(
            tr("Nothing is linked to \u201CText Input\u201D, so Run has nothing to do. Drag with "
               "Ctrl held from \u201CText Input\u201D to a node."));
        runMessage_->show();
        return;
    }
    runMessage_->hide();
    hooks_.runPipeline(
        std::make_shared<ZRunPipeline>(ZRunPipeline::stepsOf(canvasView->canvas()), hooks_.makeCommand));
}

bool VisualEditorWindowController::startIsLinked() const {
    const PipelineCanvas& canvas = canvasView->canvas();
    return std::any_of(canvas.nodes.begin(), canvas.nodes.end(),
                       [](const auto& node) { return node->isStart() && !node->outputs.empty(); });
}

void VisualEditorWindowController::setRunPending(bool pending) {
    runButton_->setEnabled(!pending);
}

}  // namespace scrivloom

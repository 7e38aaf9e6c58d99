#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Application/Commands/CommandItem.h"
#include "Application/Pipelines/CanvasView.h"
#include "Application/Pipelines/ZRunPipeline.h"

class QLabel;
class QPushButton;

namespace scrivloom {

class Command;

// What the pipeline editor needs of the application around it.
struct PipelineEditorHooks {
    // Opens the command palette for a new node; the pick (nothing when the
    // palette closes without one) goes to `onPick`.
    std::function<void(std::function<void(std::optional<CommandItem> item)> onPick)> openCommandPalette;
    // Runs `pipeline` like any command on the note's text.
    std::function<void(std::shared_ptr<Command> pipeline)> runPipeline;
    // The command of a node's palette entry (see ZRunPipeline::CommandFactory).
    ZRunPipeline::CommandFactory makeCommand;
};

// The pipeline editor's window: a canvas that starts with the "Text Input"
// node, "Add Node" (the palette picks the node's command), "Run" (the
// pipeline runs on the note like a command) and a line that says how nodes
// are linked. Nodes live as long as the window controller; closing the
// window keeps them.
class VisualEditorWindowController : public QWidget {
    Q_OBJECT

public:
    explicit VisualEditorWindowController(PipelineEditorHooks hooks, QWidget* parent = nullptr);

    QPointer<CanvasView> canvasView;

    // Opens the palette for a new node.
    void showCommandPicker();
    // Adds a selected node for `item` at the canvas's centre, or the nearest
    // place to it that covers no other node; nothing without an item.
    void addNode(const std::optional<CommandItem>& item);
    // Runs the pipeline on the canvas through the application's runner;
    // with nothing linked to the start node it runs nothing and says so in
    // the window instead.
    void runPipeline();
    // Run is refused while the application's runs wait: a second run of the
    // pipeline would stack its prompts on the first one's, and only one of
    // their results could land; a run under the paragraph rearranging would
    // be written over the new order.
    void setRunPending(bool pending);

    QPushButton* addNodeButton() const { return addNodeButton_; }
    QPushButton* runButton() const { return runButton_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addStartNode();
    // Whether a link leaves the start node.
    bool startIsLinked() const;

    PipelineEditorHooks hooks_;
    QPushButton* addNodeButton_ = nullptr;
    QPushButton* runButton_ = nullptr;
    // Why the last Run ran nothing; hidden otherwise.
    QLabel* runMessage_ = nullptr;
    bool startNodeAdded_ = false;
};

}  // namespace scrivloom

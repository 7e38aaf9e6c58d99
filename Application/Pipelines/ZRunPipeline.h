#pragma once

#include <QUuid>
#include <functional>
#include <memory>
#include <vector>

#include "Application/Commands/Command.h"
#include "Application/Pipelines/ActionNode.h"

namespace scrivloom {

class PipelineCanvas;

// One node of a pipeline as a run sees it: a copy, so that editing the
// canvas during a run changes nothing of it.
struct PipelineStep {
    QUuid uuid;
    CommandItem item;
    std::vector<QUuid> inputs;
    ActionNode::TextMergeType textMergeType = ActionNode::TextMergeType::Concat;
    bool isStart = false;
};

// The pipeline editor runs what it draws: a canvas of linked commands that
// could only be looked at would leave a person to carry the text from step
// to step by hand, which is the work the canvas exists to save.
//
// Runs a pipeline over the text: the start node gives the text; every node
// reached from it by links runs its command once, after all of its inputs,
// on their outputs joined by its merge separator (inputs in link order). The
// result is the output of the reached nodes that link to no reached node, in
// canvas order, joined by line feeds; a pipeline with no links gives the text
// back. Nodes not reached from the start node take no part.
// A node whose command succeeds without text (it opened links, showed a
// preview) passes its own input on unchanged.
// The run fails, with a message and no text, when the reached nodes form a
// cycle, when a node's command cannot be made, or when one of them fails;
// a node that fails without text where its command run alone would say
// nothing (a cancelled prompt) ends the run with neither text nor message.
// Nothing of a failed run reaches the note. The steps' own runs leave no
// entries of their own in the history (the pipeline's run has one) but are
// counted like any run.
class ZRunPipeline : public Command {
public:
    // What a node runs.
    struct StepCommand {
        // The command of the node's palette entry, with empty fields; null
        // when the entry names no command that can run in a pipeline.
        std::shared_ptr<Command> command;
        // The command run alone says nothing when it fails without text: a
        // cancelled prompt, or a command that has spoken for itself.
        bool quietFailure = false;
    };
    using CommandFactory = std::function<StepCommand(const CommandItem& item)>;

    ZRunPipeline(std::vector<PipelineStep> steps, CommandFactory factory);

    // The steps of the canvas's nodes, in canvas order.
    static std::vector<PipelineStep> stepsOf(const PipelineCanvas& canvas);

    QString name() const override;
    void run(Completion completion) override;

private:
    std::vector<PipelineStep> steps_;
    CommandFactory factory_;
};

}  // namespace scrivloom

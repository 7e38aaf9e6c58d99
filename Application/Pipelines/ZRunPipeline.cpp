#include "Application/Pipelines/ZRunPipeline.h"

#include <QHash>
#include <algorithm>
#include <optional>

#include "Application/Commands/Completing.h"
#include "Application/Commands/RunRecords.h"
#include "Application/Pipelines/PipelineCanvas.h"

namespace scrivloom {

namespace {

// The order in which the steps reached from the start step run (each after
// all of its reached inputs); nothing when they form a cycle.
std::optional<std::vector<std::size_t>> runOrder(const std::vector<PipelineStep>& steps,
                                                 std::vector<bool>& reached) {
    QHash<QUuid, std::size_t> index;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        index.insert(steps[i].uuid, i);
    }
    std::vector<std::vector<std::size_t>> outputs(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        for (const QUuid& input : steps[i].inputs) {
            if (index.contains(input)) {
                outputs[index.value(input)].push_back(i);
            }
        }
    }
    reached.assign(steps.size(), false);
    std::vector<std::size_t> frontier;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].isStart) {
            reached[i] = true;
            frontier.push_back(i);
        }
    }
    while (!frontier.empty()) {
        const std::size_t current = frontier.back();
        frontier.pop_back();
        for (const std::size_t next : outputs[current]) {
            if (!reached[next]) {
                reached[next] = true;
                frontier.push_back(next);
            }
        }
    }
    // Kahn's order over the reached steps, in canvas order among the ready ones.
    std::vector<std::size_t> waitingFor(steps.size(), 0);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        for (const std::size_t next : outputs[i]) {
            if (reached[i] && reached[next]) {
                ++waitingFor[next];
            }
        }
    }
    std::vector<std::size_t> order;
    std::vector<bool> done(steps.size(), false);
    for (bool progressed = true; progressed;) {
        progressed = false;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (reached[i] && !done[i] && waitingFor[i] == 0) {
                done[i] = true;
                progressed = true;
                order.push_back(i);
                for (const std::size_t next : outputs[i]) {
                    if (reached[next]) {
                        --waitingFor[next];
                    }
                }
            }
        }
    }
    if (order.size() != std::size_t(std::count(reached.begin(), reached.end(), true))) {
        return std::nullopt;
    }
    return order;
}

// The state of one run, shared by the completions of its steps.
struct PipelineRun : std::enable_shared_from_this<PipelineRun> {
    std::vector<PipelineStep> steps;
    ZRunPipeline::CommandFactory factory;
    Command::Completion completion;
    // The shell the pipeline's run was given: its steps prompt there too.
    ShellServices* shell = nullptr;
    std::vector<std::size_t> order;
    std::vector<bool> reached;
    QHash<QUuid, QString> outputs;
    std::size_t next = 0;
    // The steps' commands, kept for the whole run: a command may complete
    // from inside its own run().
    std::vector<std::shared_ptr<Command>> commands;

    void fail(const QString& message) { complete(completion, message, false); }

    QString inputOf(const PipelineStep& step) const {
        QStringList parts;
        for (const QUuid& input : step.inputs) {
            if (outputs.contains(input)) {
                parts.push_back(outputs.value(input));
            }
        }
        return parts.join(ActionNode::rawValue(step.textMergeType));
    }

    void finish() {
        QStringList results;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (!reached[i]) {
                continue;
            }
            const bool linksOn = std::any_of(steps.begin(), steps.end(), [&](const PipelineStep& other) {
                return outputs.contains(other.uuid) && !other.isStart &&
                       std::find(other.inputs.begin(), other.inputs.end(), steps[i].uuid) !=
                           other.inputs.end();
            });
            if (!linksOn) {
                results.push_back(outputs.value(steps[i].uuid));
            }
        }
        complete(completion, results.join(u'\n'), true);
    }

    void runNext() {
        if (next == order.size()) {
            finish();
            return;
        }
        const PipelineStep& step = steps[order[next++]];
        if (step.isStart) {
            runNext();
            return;
        }
        const ZRunPipeline::StepCommand made = factory ? factory(step.item) : ZRunPipeline::StepCommand{};
        const std::shared_ptr<Command>& command = made.command;
        if (!command) {
            fail(QStringLiteral("\u201C%1\u201D cannot run in a pipeline.").arg(step.item.name));
            return;
        }
        commands.push_back(command);
        command->text = inputOf(step);
        command->shell = shell;
        auto self = shared_from_this();
        auto finished = std::make_shared<bool>(false);
        // A step's own run is part of this one: it counts as a run of its
        // command, but the pipeline's run alone stands for it in the history,
        // and the busy count it raises falls again as it ends.
        auto records = std::make_shared<RunRecords>(RunRecords::Scope::Step);
        const Command::RunStarted stepStarted = [command = command.get(), records](Command::BusyStart busy) {
            records->begin(*command, busy, nullptr);
        };
        command->start(stepStarted, [self, finished, records, quietFailure = made.quietFailure, &step](
                                        std::optional<QString> text, bool success) {
            if (*finished) {
                return;
            }
            *finished = true;
            records->end(nullptr);
            // A step called off before it began (its prompt cancelled), or
            // one that alone would end without a word, ends the pipeline
            // without a word.
            if (!text && (!records->hasBegun() || (!success && quietFailure))) {
                complete(self->completion, std::nullopt, false);
                return;
            }
            if (!success) {
                QString message =
                    QStringLiteral("\u201C%1\u201D failed in the pipeline.").arg(step.item.name);
                if (text && !text->isEmpty()) {
                    message += QStringLiteral("\n\n") + *text;
                }
                self->fail(message);
                return;
            }
            // A step that did its work outside the text (opened links,
            // showed a preview) has no text of its own: the nodes after
            // it get the text it was given.
            self->outputs.insert(step.uuid, text ? *text : self->inputOf(step));
            self->runNext();
        });
    }
};

}  // namespace

ZRunPipeline::ZRunPipeline(std::vector<PipelineStep> steps, CommandFactory factory)
    : steps_(std::move(steps)), factory_(std::move(factory)) {}

std::vector<PipelineStep> ZRunPipeline::stepsOf(const PipelineCanvas& canvas) {
    std::vector<PipelineStep> steps;
    for (const auto& node : canvas.nodes) {
        steps.push_back({node->uuid, node->commandItem, node->inputs, node->textMergeType, node->isStart()});
    }
    return steps;
}

QString ZRunPipeline::name() const {
    return QStringLiteral("Run Pipeline");
}

void ZRunPipeline::run(Completion completion) {
    willRun();
    auto pipeline = std::make_shared<PipelineRun>();
    pipeline->steps = steps_;
    pipeline->factory = factory_;
    pipeline->completion = std::move(completion);
    pipeline->shell = shell;
    const auto order = runOrder(pipeline->steps, pipeline->reached);
    if (!order) {
        pipeline->fail(QStringLiteral("The pipeline runs in a circle, so it has no end to give a result."));
        return;
    }
    pipeline->order = *order;
    for (std::size_t i = 0; i < pipeline->steps.size(); ++i) {
        if (pipeline->steps[i].isStart) {
            pipeline->outputs.insert(pipeline->steps[i].uuid, text);
        }
    }
    pipeline->runNext();
}

}  // namespace scrivloom

#include "Application/Shell/CommandRunner.h"

#include <QPointer>

#include "Application/Commands/CommandHistory.h"
#include "Application/Editor/Note.h"

namespace scrivloom {

CommandRunner::CommandRunner(std::function<NotePane*()> frontEditor, ShellServices& shell)
    : frontEditor_(std::move(frontEditor)), shell_(shell) {}

CommandRunner::~CommandRunner() = default;

NotePane* CommandRunner::currentTextEditorViewController() const {
    return frontEditor_ ? frontEditor_() : nullptr;
}

QString CommandRunner::inputText(const RunRequest& request) const {
    if (request.input) {
        return *request.input;
    }
    NotePane* editor = currentTextEditorViewController();
    if (editor == nullptr) {
        return {};
    }
    const platform::TextRange selection = editor->selectedRange();
    if (selection.length >= 1 && selection.location >= 0) {
        return editor->textIn(selection.location, selection.length);
    }
    return editor->note().text();
}

CommandRunner::Run CommandRunner::startRun(std::shared_ptr<Command> command, const RunRequest& request) {
    Run run;
    run.command = std::move(command);
    run.command->shell = &shell_;
    run.result = request.result;
    // A run whose result goes elsewhere takes nothing from the note.
    if (!request.isOutside()) {
        if (NotePane* editor = currentTextEditorViewController()) {
            run.noteAtStart = editor->note().text();
            run.revisionAtStart = editor->note().revision();
            const platform::TextRange selection = editor->selectedRange();
            // In the text view's positions, like the input inputText() takes
            // from it; the note's text may count a "\r\n" as two.
            if (selection.length >= 1 && selection.location >= 0) {
                run.range = selection;
            }
        }
    }
    // The whole note is the one taken above: a long note is not copied out
    // of the editor twice.
    run.command->text =
        !request.input && run.noteAtStart && !run.range ? *run.noteAtStart : inputText(request);
    if (request.isOutside()) {
        outsideRunUnderWay_ = true;
    }
    return run;
}

bool CommandRunner::runCommand(std::shared_ptr<Command> command, CompletionKind kind,
                               const RunRequest& request) {
    if (!command) {
        return false;
    }
    lastCommand_ = command;
    lastKind_ = kind;
    launch(startRun(std::move(command), request), kind);
    return true;
}

std::optional<QString> CommandRunner::runRefusal(const RunRequest& request) const {
    if (isRunPending()) {
        return QString();
    }
    // A run from outside writes only to the pasteboard.
    if (request.isOutside()) {
        return std::nullopt;
    }
    const NotePane* editor = currentTextEditorViewController();
    return editor != nullptr ? editor->note().refusal() : std::nullopt;
}

std::optional<QString> CommandRunner::changeRefusal() const {
    if (isRunPending()) {
        return QString();
    }
    const NotePane* editor = currentTextEditorViewController();
    return editor != nullptr ? editor->note().refusal() : std::nullopt;
}

void CommandRunner::noteCoverChanged() {
    emit runsWaitChanged(runWaits());
}

bool CommandRunner::repeatLastCommand(const RunRequest& request) {
    // A second run of one object while its first is under way would share
    // the object's history entry and fields.
    if (!lastCommand_ || runRefusal(request)) {
        return false;
    }
    launch(startRun(lastCommand_, request), lastKind_);
    return true;
}

bool CommandRunner::cancelRun() {
    // One run at a time: the run under way is the last command's.
    return runIsCancellable() && lastCommand_->cancel();
}

void CommandRunner::endCalledOffRun(const Run& run) {
    if (run.result != ResultPlace::Note) {
        outsideRunUnderWay_ = false;
        emit outsideRunEnded();
    }
}

bool CommandRunner::runIsCancellable() const {
    return isRunPending() && lastCommand_ && lastCommand_->isCancellable();
}

void CommandRunner::launch(Run run, CompletionKind kind) {
    Command& command = *run.command;
    // Begun when the run reaches its first step; a run that ends before it
    // has nothing of its start to undo.
    run.records = std::make_shared<RunRecords>();
    if (++pendingRuns_ == 1) {
        emit runPendingChanged(true);
        emit runsWaitChanged(true);
    }
    QPointer<CommandRunner> weakSelf(this);
    auto finished = std::make_shared<bool>(false);
    // The first entry of the history is the whole note, even when the first
    // run only gets a selection of it; it is kept as the run begins, so that
    // a run called off before leaves no entry.
    const std::optional<QString> wholeNote = run.range ? run.noteAtStart : std::nullopt;
    const Command::RunStarted started = [weakSelf, &command, records = run.records,
                                         wholeNote](Command::BusyStart busy) {
        if (wholeNote) {
            recordFirstHistoryEntry(*wholeNote);
        }
        records->begin(command, busy, weakSelf ? weakSelf->currentTextEditorViewController() : nullptr);
    };
    command.start(started, [weakSelf, run, kind, finished](std::optional<QString> output, bool success) {
        // A run finishes once, however often its command calls back.
        if (!weakSelf || *finished) {
            return;
        }
        *finished = true;
        if (--weakSelf->pendingRuns_ == 0) {
            emit weakSelf->runPendingChanged(false);
            emit weakSelf->runsWaitChanged(weakSelf->runWaits());
        }
        emit weakSelf->runEnded(kind, success);
        // Called off before its first step (a prompt's Cancel): nothing was
        // done, so nothing is recorded, applied or said.
        if (!run.records->hasBegun() && !output) {
            weakSelf->endCalledOffRun(run);
            return;
        }
        weakSelf->finishRun(run, finishArguments(kind, std::move(output), success), success);
    });
}

}  // namespace scrivloom

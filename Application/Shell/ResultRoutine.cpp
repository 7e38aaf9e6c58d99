#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/Settings.h"
#include "Application/Editor/Note.h"
#include "Application/Shell/CommandRunner.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/SoundPlayer.h"

namespace scrivloom {

namespace {

const QString kFailureTitle = QStringLiteral("Oh, no!");
const QString kOutsideFailure = QStringLiteral("Something went wrong.");
const QString kEditorFailure = QStringLiteral("Something went wrong.\n\nYour text has not been modified.");
// A run's result that found the note changed: nothing went wrong, and the
// result is not lost, so the person is told what happened and where it is.
const QString kNoteChangedTitle = QStringLiteral("The note changed while the command ran.");
const QString kNoteChanged = QStringLiteral(
    "While the command waited for its answer or worked, the note changed (a text came from the sync folder, "
    "say), so its result was not put in over that change. The result is kept in the Command History, where "
    "Restore makes it the note.");

// `note` with the editor's `range` (its positions count a "\r\n" as one)
// replaced by `text`, as Note::insert leaves it.
QString withReplacedRange(const QString& note, platform::TextRange range, const QString& text) {
    const auto offsetOf = [&note](qsizetype position, qsizetype from, qsizetype at) {
        for (; at < position && from < note.size(); ++at) {
            from += note[from] == u'\r' && from + 1 < note.size() && note[from + 1] == u'\n' ? 2 : 1;
        }
        return from;
    };
    const qsizetype start = offsetOf(range.location, 0, 0);
    const qsizetype end = offsetOf(range.end(), start, range.location);
    return note.left(start) + text + note.sliced(end);
}

}  // namespace

ResultAction CommandRunner::defaultAction() {
    const std::int64_t action = settings::defaultAction().get();
    return action >= std::int64_t(ResultAction::Replace) && action <= std::int64_t(ResultAction::InsertBefore)
               ? ResultAction(action)
               : ResultAction::Nothing;
}

bool CommandRunner::writesIntoNote(ResultAction action) {
    return action == ResultAction::Replace || action == ResultAction::InsertAfter ||
           action == ResultAction::InsertBefore;
}

bool CommandRunner::finishCommand(std::optional<QString> output, bool quiet) {
    // The caller's text is the note's, whatever run for outside text works
    // meanwhile: that run's result goes to the pasteboard on its own.
    Run run;
    if (NotePane* editor = currentTextEditorViewController()) {
        const platform::TextRange selection = editor->selectedRange();
        if (selection.length >= 1) {
            run.range = selection;
        }
        // Recorded as a run's result is, so that the history can bring back
        // the note this text replaced.
        if (output && writesIntoNote(defaultAction())) {
            if (editor->note().isHeld()) {
                showEditorFailure(editor, editor->note().refusal().value_or(QString()));
                return false;
            }
            editor->endTemporaryText();
            run.noteAtStart = editor->note().text();
            run.revisionAtStart = editor->note().revision();
            run.recordedAs = Note::kRecognizedTextTitle;
        }
    }
    return finishRun(run, {std::move(output), quiet}, true);
}

bool CommandRunner::finishRun(const Run& run, const FinishArguments& arguments, bool success) {
    // Only a run that reached its first step raised the busy count and
    // locked the editor; one that ended before it must not undo another
    // run's start. The editor stays locked while other runs hold it.
    const bool started = run.records && run.records->hasBegun();
    if (started) {
        run.records->end(isRunPending() ? nullptr : currentTextEditorViewController());
    }
    if (run.result != ResultPlace::Note) {
        outsideRunUnderWay_ = false;
        finishOutsideRun(run, arguments, success);
        return true;
    }
    if (started) {
        // A failure keeps no text to restore: nothing of it reached the note.
        // A run counts as done when it left a result or was quiet; a
        // failure's text is a message, not a result.
        const std::optional<QString> result = success ? arguments.output : std::nullopt;
        run.records->recordResult(result, result.has_value() || arguments.quiet);
    }
    return finishEditorRun(run, arguments, success);
}

void CommandRunner::finishOutsideRun(const Run& run, const FinishArguments& arguments, bool success) {
    const bool stepsAside = run.result == ResultPlace::PasteboardSteppingAside;
    if (!success && arguments.output) {
        // A failure's text is a message for the user, never a result.
        platform::AlertPresenter::current().runModal(
            {kFailureTitle, *arguments.output, {QStringLiteral("OK")}});
    } else if (arguments.output) {
        platform::Pasteboard::general().setString(*arguments.output);
        if (stepsAside) {
            platform::ApplicationControl::hide();
        }
    } else if (arguments.quiet) {
        if (stepsAside) {
            platform::ApplicationControl::hide();
        }
    } else {
        platform::AlertPresenter::current().runModal(
            {kFailureTitle, kOutsideFailure, {QStringLiteral("OK")}});
    }
    // The requesting program waits for this sound whatever the setting says.
    platform::SoundPlayer::current().play(QStringLiteral("Frog"));
    emit outsideRunEnded();
}

bool CommandRunner::finishEditorRun(const Run& run, const FinishArguments& arguments, bool success) {
    NotePane* editor = currentTextEditorViewController();
    if (!success && arguments.output) {
        showEditorFailure(editor, *arguments.output);
        return true;
    }
    if (!success || !arguments.output) {
        if (!arguments.quiet) {
            showEditorFailure(editor, kEditorFailure);
        }
        return true;
    }
    // The output belongs to the note, not to an earlier text the history
    // list shows in its place: the preview ends before the result lands, or
    // the result would be taken for the preview and undone with it.
    if (editor != nullptr) {
        editor->endTemporaryText();
    }
    // The output belongs to the text the run started from; applied to a note
    // edited since, it would overwrite the edit or land in the wrong place.
    // It stays in the run's history entry, so that Restore can still bring
    // it back. The revision tells without comparing a long note.
    if (editor != nullptr && run.noteAtStart && editor->note().revision() != run.revisionAtStart) {
        showEditorFailure(editor, kNoteChanged, kNoteChangedTitle);
        return true;
    }
    const AppliedResult applied = run.range
                                      ? applyResultToSelection(*arguments.output, *run.range, run.noteAtStart)
                                      : applyResultToText(*arguments.output, run.noteAtStart);
    const std::optional<QString>& note = applied.note;
    // Restoring the entry brings back the whole note as the run left it:
    // the output alone is only the selection's part, or only what was
    // inserted. A result that went elsewhere keeps the output itself.
    if (note && run.records) {
        run.records->recordResult(note, true);
    } else if (note && run.recordedAs && run.noteAtStart) {
        recordNoteChange(*run.recordedAs, *run.noteAtStart, *note);
    }
    return !applied.refusal;
}

void CommandRunner::showEditorFailure(NotePane* editor, const QString& informativeText,
                                      const std::optional<QString>& title) {
    if (editor == nullptr || editor->hostWindow() == nullptr) {
        return;
    }
    platform::AlertPresenter::current().beginSheet(
        {title.value_or(kFailureTitle), informativeText, {QStringLiteral("OK")}}, editor->hostWindow(), {});
}

CommandRunner::AppliedResult CommandRunner::applyResultToSelection(const QString& output,
                                                                   platform::TextRange range,
                                                                   std::optional<QString> note) {
    const ResultAction action = defaultAction();
    if (action == ResultAction::Nothing) {
        return {};
    }
    NotePane* editor = currentTextEditorViewController();
    std::optional<QString> result;
    if (action == ResultAction::CopyToClipboard) {
        platform::Pasteboard::general().setString(output);
    } else if (editor != nullptr) {
        const platform::TextRange replaced =
            action == ResultAction::InsertAfter    ? platform::TextRange{range.end(), 0}
            : action == ResultAction::InsertBefore ? platform::TextRange{range.location, 0}
                                                   : range;
        if (std::optional<QString> refused = editor->note().insert(output, replaced)) {
            showEditorFailure(editor, *refused);
            return {std::nullopt, std::move(refused)};
        }
        result = note ? withReplacedRange(*note, replaced, output) : editor->note().text();
    }
    playResultSound();
    return {std::move(result), std::nullopt};
}

CommandRunner::AppliedResult CommandRunner::applyResultToText(const QString& output,
                                                              std::optional<QString> note, RefusalSaid said) {
    const ResultAction action = defaultAction();
    NotePane* editor = currentTextEditorViewController();
    if (action == ResultAction::Nothing || editor == nullptr) {
        return {};
    }
    if (action == ResultAction::CopyToClipboard) {
        platform::Pasteboard::general().setString(output);
        playResultSound();
        return {};
    }
    const QString current = note ? *std::move(note) : editor->note().text();
    const QString result = action == ResultAction::InsertAfter    ? current + QLatin1Char('\n') + output
                           : action == ResultAction::InsertBefore ? output + QLatin1Char('\n') + current
                                                                  : output;
    if (std::optional<QString> refused = editor->note().replaceChanged(current, result)) {
        if (said == RefusalSaid::OnSheet) {
            showEditorFailure(editor, *refused);
        }
        return {std::nullopt, std::move(refused)};
    }
    playResultSound();
    return {result, std::nullopt};
}

void CommandRunner::playResultSound() {
    if (!settings::disableSoundEffects().get()) {
        platform::SoundPlayer::current().play(QStringLiteral("Frog"));
    }
}

}  // namespace scrivloom

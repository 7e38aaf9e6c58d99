/*
 * Implements the shell test doubles: an editor pane over a real note view in an offscreen widget,
 * recording alerts and sounds, a holder that swaps them into the platform's global slots, and a
 * scripted command. Several doubles keep a pending callback that a test-called method fires later.
 * std::exchange clears the slot before the call, so each callback runs at most once, and a
 * callback that starts a new wait is not wiped.
 */
#include "tests/Application/Shell/ShellTestDoubles.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QVBoxLayout>
#include <utility>

#include "Application/Commands/CommandHistory.h"

namespace shelltest {

// The view and layout are parented to window_, so destroying the unique_ptr deletes them too.
PlainNoteEditor::PlainNoteEditor() : window_(std::make_unique<QWidget>()) {
    view_ = new scrivloom::NoteTextView(window_.get());
    auto* layout = new QVBoxLayout(window_.get());
    layout->addWidget(view_);
}

PlainNoteEditor::~PlainNoteEditor() = default;

// Only one answer callback is kept; a second question replaces the first's.
void PlainNoteEditor::askUnasked(const QString&, const platform::Alert& question,
                                 std::function<void(int answer)> answered) {
    questions.push_back(question);
    questionWaits_ = std::move(answered);
}

void PlainNoteEditor::withdrawQuestion(const QString&) {
    // Counts a withdrawal only when a question was still waiting.
    if (std::exchange(questionWaits_, nullptr)) {
        ++withdrawnQuestions;
    }
}

void PlainNoteEditor::answerQuestion(int index) {
    if (const auto answered = std::exchange(questionWaits_, nullptr)) {
        answered(index);
    }
}

QString PlainNoteEditor::string() const {
    return note().text();
}

platform::TextRange PlainNoteEditor::selectedRange() const {
    const QTextCursor cursor = view_->textCursor();
    // Turns the cursor's start and end into location and length: a selection from 3 to 7 gives {3,
    // 4}.
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

QString PlainNoteEditor::textIn(qsizetype start, qsizetype length) const {
    return view_->textIn(start, length);
}

void PlainNoteEditor::select(qsizetype location, qsizetype length) {
    QTextCursor cursor = view_->textCursor();
    cursor.setPosition(static_cast<int>(location));
    // Moving with KeepAnchor leaves the anchor at `location`, so the range between them is
    // selected.
    cursor.setPosition(static_cast<int>(location + length), QTextCursor::KeepAnchor);
    view_->setTextCursor(cursor);
}

void PlainNoteEditor::setText(const QString& text) {
    view_->setPlainText(text);
}

void PlainNoteEditor::setEditable(bool editable) {
    view_->setEditable(editable);
}

bool PlainNoteEditor::isEditable() const {
    return view_->isEditable();
}

void PlainNoteEditor::setWrapsText(bool wraps) {
    view_->setWrapsText(wraps);
}

bool PlainNoteEditor::wrapsText() const {
    return view_->wrapsText();
}

void PlainNoteEditor::holdChanges() {
    note().hold();
}

void PlainNoteEditor::pull(const QString& text) {
    if (note().isHeld()) {
        // While held, only the latest pulled text is kept.
        pulledWhileHeld_ = text;
    } else {
        note().replaceAll(text);
    }
}

void PlainNoteEditor::releaseHeldChanges(const std::optional<QString>& text) {
    note().release(text);
    // The release runs first, so a text pulled during the hold overwrites whatever the release
    // wrote.
    if (const auto pulled = std::exchange(pulledWhileHeld_, std::nullopt)) {
        note().replaceAll(*pulled);
    }
}

void PlainNoteEditor::saveNote(std::function<void(const scrivloom::SaveResult&)> completion) {
    // Records the text as it is when asked, not when the save finishes.
    saves.push_back(string());
    pendingSaves_.push_back(std::move(completion));
}

void PlainNoteEditor::finishSaves(const scrivloom::SaveResult& result) {
    // The list is emptied before the calls, so a save started inside a completion waits for the
    // next finishSaves.
    for (auto& completion : std::exchange(pendingSaves_, {})) {
        if (completion) {
            completion(result);
        }
    }
}

int RecordingAlerts::runModal(const platform::Alert& alert) {
    shown.push_back({alert, false, nullptr});
    return answer;
}

void RecordingAlerts::beginSheet(const platform::Alert& alert, QWidget* window,
                                 std::function<void(int)> completion) {
    shown.push_back({alert, true, window});
    if (sheetsWait) {
        // Only one sheet can wait; beginning another replaces the earlier completion without
        // calling it.
        waiting_ = Waiting{window, std::move(completion)};
        return;
    }
    if (completion) {
        completion(answer);
    }
}

void RecordingAlerts::endSheet(QWidget* window) {
    // A call for any other window leaves the waiting sheet alone and is not counted.
    if (waiting_ && waiting_->window == window) {
        waiting_.reset();
        ++endedSheets;
    }
}

void RecordingAlerts::answerSheet(int button) {
    if (!waiting_) {
        ADD_FAILURE() << "no sheet waits for an answer";
        return;
    }
    // Clearing the wait before the call lets the completion begin a new sheet.
    const auto completion = std::exchange(waiting_, std::nullopt)->completion;
    if (completion) {
        completion(button);
    }
}

// Each setter returns the previous object; the destructor puts all three back.
RecordingPlatform::RecordingPlatform()
    : previousPasteboard_(platform::Pasteboard::setGeneral(pasteboard)),
      previousAlerts_(platform::AlertPresenter::setCurrent(alerts)),
      previousSounds_(platform::SoundPlayer::setCurrent(sounds)) {}

RecordingPlatform::~RecordingPlatform() {
    platform::Pasteboard::setGeneral(previousPasteboard_);
    platform::AlertPresenter::setCurrent(previousAlerts_);
    platform::SoundPlayer::setCurrent(previousSounds_);
}

void ScriptedCommand::run(Completion completion) {
    inputs.push_back(text);
    // Reset on every run, so an entry ID never carries over from an earlier run that reached
    // willRun.
    startedEntryID.reset();
    if (reachesWillRun) {
        willRun();
        if (!scrivloom::commandHistory().empty()) {
            // Takes the history's last entry as the one willRun recorded.
            startedEntryID = scrivloom::commandHistory().back().entryID;
        }
    }
    if (completesAtOnce) {
        if (completion) {
            completion(output, success);
        }
        return;
    }
    // A second run before finish() replaces the earlier run's completion.
    pending_ = std::move(completion);
}

void ScriptedCommand::finish(std::optional<QString> text, bool succeeded) {
    // Does nothing when no run is waiting.
    if (auto completion = std::exchange(pending_, {})) {
        completion(std::move(text), succeeded);
    }
}

}  // namespace shelltest

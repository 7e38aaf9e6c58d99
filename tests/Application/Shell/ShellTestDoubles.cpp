#include "tests/Application/Shell/ShellTestDoubles.h"

#include <QTextDocument>
#include <QVBoxLayout>
#include <utility>

#include "Application/Commands/CommandHistory.h"

namespace shelltest {

PlainNoteEditor::PlainNoteEditor() : window_(std::make_unique<QWidget>()) {
    view_ = new QPlainTextEdit(window_.get());
    auto* layout = new QVBoxLayout(window_.get());
    layout->addWidget(view_);
    QObject::connect(view_->document(), &QTextDocument::contentsChanged, [this] { ++revision_; });
}

scrivloom::TextRange PlainNoteEditor::selectedRange() const {
    const QTextCursor cursor = view_->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void PlainNoteEditor::select(qsizetype location, qsizetype length) {
    QTextCursor cursor = view_->textCursor();
    cursor.setPosition(static_cast<int>(location));
    cursor.setPosition(static_cast<int>(location + length), QTextCursor::KeepAnchor);
    view_->setTextCursor(cursor);
}

const QString PlainNoteEditor::kHeld = QStringLiteral("The paragraphs are being rearranged.");

std::optional<QString> PlainNoteEditor::insertText(const QString& text, scrivloom::TextRange range) {
    if (held_) {
        return kHeld;
    }
    QTextCursor cursor = view_->textCursor();
    cursor.setPosition(static_cast<int>(range.location));
    cursor.setPosition(static_cast<int>(range.end()), QTextCursor::KeepAnchor);
    cursor.insertText(text);
    view_->setTextCursor(cursor);
    return std::nullopt;
}

std::optional<QString> PlainNoteEditor::replaceAllText(const QString& text) {
    if (held_) {
        return kHeld;
    }
    writeAll(text);
    return std::nullopt;
}

std::optional<QString> PlainNoteEditor::replaceChangedText(const QString& current, const QString& text) {
    if (held_) {
        return kHeld;
    }
    staleCurrentTexts += current == view_->toPlainText() ? 0 : 1;
    writeAll(text);
    return std::nullopt;
}

std::optional<QString> PlainNoteEditor::replaceFromOutside(const QString& text, const QString& title) {
    if (held_) {
        return kHeld;
    }
    outsideChanges.push_back(title);
    writeAll(text);
    return std::nullopt;
}

void PlainNoteEditor::pull(const QString& text) {
    if (held_) {
        pulledWhileHeld_ = text;
    } else {
        writeAll(text);
    }
}

void PlainNoteEditor::releaseChanges(const std::optional<QString>& text) {
    held_ = false;
    if (text) {
        writeAll(*text);
    }
    if (const auto pulled = std::exchange(pulledWhileHeld_, std::nullopt)) {
        writeAll(*pulled);
    }
}

void PlainNoteEditor::writeAll(const QString& text) {
    QTextCursor cursor = view_->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    view_->setTextCursor(cursor);
}

void PlainNoteEditor::saveNote(std::function<void(const scrivloom::SaveResult&)> completion) {
    saves.push_back(string());
    pendingSaves_.push_back(std::move(completion));
}

void PlainNoteEditor::finishSaves(const scrivloom::SaveResult& result) {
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
    if (completion) {
        completion(answer);
    }
}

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
    startedEntryID.reset();
    if (reachesWillRun) {
        willRun();
        if (!scrivloom::commandHistory().empty()) {
            startedEntryID = scrivloom::commandHistory().back().entryID;
        }
    }
    if (completesAtOnce) {
        if (completion) {
            completion(output, success);
        }
        return;
    }
    pending_ = std::move(completion);
}

void ScriptedCommand::finish(std::optional<QString> text, bool succeeded) {
    if (auto completion = std::exchange(pending_, {})) {
        completion(std::move(text), succeeded);
    }
}

}  // namespace shelltest

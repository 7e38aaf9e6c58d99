#include "Application/Editor/Note.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "Application/Commands/CommandHistory.h"
#include "Application/Editor/NoteTextView.h"

namespace scrivloom {

const QString Note::kRearrangingRefusal = QStringLiteral(
    "The paragraphs of the note are being rearranged, so the note was left as it is. "
    "Try again once the new order is saved or cancelled.");
const QString Note::kPreviewRefusal = QStringLiteral(
    "An earlier text from the history is shown in place of the note, so the note was left as it is. "
    "Close the history list first.");

const QString Note::kOpenedFileTitle = QStringLiteral("Opened File");
const QString Note::kNewTextTitle = QStringLiteral("New Text");
const QString Note::kOutsideTextTitle = QStringLiteral("Text from Another Program");
const QString Note::kRecognizedTextTitle = QStringLiteral("Recognized Text");

Note::Note(NoteTextView& view) : view_(view) {}

QString Note::text() const {
    view_.finishLoading();
    return view_.string();
}

unsigned long long Note::revision() const {
    return view_.revision();
}

std::optional<QString> Note::refusal() const {
    if (held_) {
        return kRearrangingRefusal;
    }
    if (view_.isPreviewing()) {
        return kPreviewRefusal;
    }
    return std::nullopt;
}

void Note::hold() {
    held_ = true;
    // Typing is a change too: keys must not reach the covered text, where
    // the person cannot see them and the new order would write over them.
    view_.setEnabled(false);
}

void Note::release(const std::optional<QString>& order) {
    held_ = false;
    view_.setEnabled(true);
    if (order) {
        replaceAll(*order);
    }
    view_.setFocus();
}

std::optional<QString> Note::insert(const QString& text, platform::TextRange range) {
    if (held_) {
        return kRearrangingRefusal;
    }
    view_.finishLoading();
    const NoteLines& lines = view_.lines();
    const int end = view_.document()->characterCount() - 1;
    QTextCursor cursor(view_.document());
    cursor.setPosition(std::clamp(lines.positionOf(range.location), 0, end));
    cursor.setPosition(std::clamp(lines.positionOf(range.end()), 0, end), QTextCursor::KeepAnchor);
    view_.lines().insert(cursor, text);
    view_.setTextCursor(cursor);
    return std::nullopt;
}

std::optional<QString> Note::replaceAll(const QString& text) {
    // A restore or a new order of paragraphs put the whole of a long note in
    // at once, holding the window for as long as the document took it, and
    // counted all of it against the undo budget even where nothing moved.
    const QString current = this->text();
    if (held_) {
        return kRearrangingRefusal;
    }
    if (text != current) {
        view_.replaceChangedText(current, text);
    }
    return std::nullopt;
}

std::optional<QString> Note::replaceChanged(const QString& current, const QString& text) {
    if (held_) {
        return kRearrangingRefusal;
    }
    view_.replaceChangedText(current, text);
    return std::nullopt;
}

std::optional<QString> Note::replaceFromOutside(const QString& text, const QString& title) {
    const QString before = this->text();
    if (auto refused = replaceChanged(before, text)) {
        return refused;
    }
    recordNoteChange(title, before, text);
    return std::nullopt;
}

}  // namespace scrivloom

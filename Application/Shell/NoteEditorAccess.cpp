/*
 * Adapts a TextEditorViewController to the NoteEditing calls by forwarding each one to the
 * controller, to its note or to its text view and ruler. Edits, revision, hold and refusal go
 * through the note; wrapping, invisible characters and line numbers go through the views. Every
 * method checks the controller pointer first. With none, queries give empty text, an empty range,
 * revision 0 or no refusal, edits report no refusal, and actions do nothing. The one exception is
 * saveNote, whose completion still runs.
 */
#include "Application/Shell/NoteEditorAccess.h"

#include "Application/Editor/LineNumbersRulerView.h"

namespace scrivloom {

// A null controller is accepted; each method below checks for it before use.
NoteEditorAccess::NoteEditorAccess(TextEditorViewController* controller) : controller_(controller) {}

QString NoteEditorAccess::string() const {
    return controller_ ? controller_->string() : QString();
}

TextRange NoteEditorAccess::selectedRange() const {
    return controller_ ? controller_->selectedRange() : TextRange{};
}

QString NoteEditorAccess::textIn(qsizetype start, qsizetype length) const {
    // Reads through the text view rather than string(), so each line break comes out as the note
    // writes it, "\r\n" included.
    return controller_ ? controller_->textView()->textIn(start, length) : QString();
}

std::optional<QString> NoteEditorAccess::insertText(const QString& text, TextRange range) {
    // With no controller nothing changes and no refusal is reported; the other whole-text edits
    // below behave the same way.
    return controller_ ? controller_->note().insert(text, range) : std::nullopt;
}

std::optional<QString> NoteEditorAccess::replaceAllText(const QString& text) {
    return controller_ ? controller_->note().replaceAll(text) : std::nullopt;
}

std::optional<QString> NoteEditorAccess::replaceChangedText(const QString& current, const QString& text) {
    return controller_ ? controller_->note().replaceChanged(current, text) : std::nullopt;
}

std::optional<QString> NoteEditorAccess::replaceFromOutside(const QString& text, const QString& title) {
    return controller_ ? controller_->note().replaceFromOutside(text, title) : std::nullopt;
}

unsigned long long NoteEditorAccess::revision() const {
    // Gives 0 with no controller, so a run that starts and ends without one sees the same number
    // at both ends.
    return controller_ ? controller_->note().revision() : 0;
}

void NoteEditorAccess::holdChanges() {
    if (controller_) {
        controller_->holdChanges();
    }
}

void NoteEditorAccess::releaseChanges(const std::optional<QString>& text) {
    if (controller_) {
        controller_->releaseHeldChanges(text);
    }
}

bool NoteEditorAccess::holdsChanges() const {
    // Asks the note itself, so the answer stays true from holdChanges until releaseChanges reaches
    // the note.
    return controller_ && controller_->note().isHeld();
}

std::optional<QString> NoteEditorAccess::changeRefusal() const {
    return controller_ ? controller_->note().refusal() : std::nullopt;
}

void NoteEditorAccess::refreshHighlighting() {
    if (controller_) {
        controller_->refreshHighlighting();
    }
}

QWidget* NoteEditorAccess::window() const {
    return controller_ ? controller_->window() : nullptr;
}

void NoteEditorAccess::setEditable(bool editable) {
    if (controller_) {
        controller_->setEditable(editable);
    }
}

bool NoteEditorAccess::isDirty() const {
    return controller_ && controller_->isDirty();
}

std::optional<QString> NoteEditorAccess::temporaryText() const {
    if (!controller_) {
        return std::nullopt;
    }
    return controller_->temporaryText();
}

void NoteEditorAccess::revertTemporaryText() {
    if (controller_) {
        controller_->revertTemporaryText();
    }
}

// Without the pane there is nothing to save, and a quit waiting for the save
// must still go on.
QString NoteEditorAccess::noteText() const {
    return controller_ ? controller_->noteText() : QString();
}

void NoteEditorAccess::saveNote(std::function<void(const SaveResult& result)> completion) {
    if (controller_) {
        controller_->saveNote(std::move(completion));
    } else if (completion) {
        // The completion runs at once, on the calling thread, with a default-constructed
        // SaveResult.
        completion(SaveResult{});
    }
}

void NoteEditorAccess::setWrapsText(bool wraps) {
    if (controller_) {
        controller_->textView()->setWrapsText(wraps);
    }
}

void NoteEditorAccess::setShowsLineNumbers(bool shows) {
    if (controller_) {
        controller_->lineNumberRulerView()->setVisible(shows);
    }
}

// The view reads the setting each time it draws.
void NoteEditorAccess::redisplayInvisibleCharacters() {
    if (controller_) {
        controller_->textView()->viewport()->update();
    }
}

void NoteEditorAccess::streamToPreviewPasteboard() {
    if (controller_) {
        controller_->streamToPreviewPasteboard();
    }
}

void NoteEditorAccess::recognizeText(const QUrl& imageFile) {
    if (controller_) {
        controller_->recognizeText(imageFile);
    }
}

void NoteEditorAccess::transcribeAudio(const QUrl& audioFile) {
    if (controller_) {
        controller_->transcribeAudio(audioFile);
    }
}

// Calls a no-argument controller action through a member pointer and skips it when there is no
// controller; the Edit and View menu actions below all go through here.
void NoteEditorAccess::forward(void (TextEditorViewController::*action)()) {
    if (controller_) {
        (controller_->*action)();
    }
}

void NoteEditorAccess::selectCurrentLine() {
    forward(&TextEditorViewController::selectCurrentLine);
}

void NoteEditorAccess::selectCurrentWord() {
    forward(&TextEditorViewController::selectCurrentWord);
}

void NoteEditorAccess::selectCurrentParagraph() {
    forward(&TextEditorViewController::selectCurrentParagraph);
}

void NoteEditorAccess::increaseFontSize() {
    forward(&TextEditorViewController::increaseFontSize);
}

void NoteEditorAccess::decreaseFontSize() {
    forward(&TextEditorViewController::decreaseFontSize);
}

void NoteEditorAccess::defaultFontSize() {
    forward(&TextEditorViewController::defaultFontSize);
}

void NoteEditorAccess::goToLineNumber() {
    forward(&TextEditorViewController::goToLineNumber);
}

QMetaObject::Connection NoteEditorAccess::observeChangeRefusal(QObject& receiver,
                                                               std::function<void()> changed) {
    // An empty connection means nothing is observed, as for an editor whose refusal never changes.
    if (!controller_) {
        return {};
    }
    // Because receiver is the context object, Qt breaks the connection when either the receiver or
    // the controller is destroyed.
    return QObject::connect(controller_, &TextEditorViewController::changeRefusalChanged, &receiver,
                            std::move(changed));
}

}  // namespace scrivloom

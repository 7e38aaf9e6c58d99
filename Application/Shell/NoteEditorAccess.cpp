#include "Application/Shell/NoteEditorAccess.h"

#include "Application/Editor/LineNumbersRulerView.h"

namespace scrivloom {

NoteEditorAccess::NoteEditorAccess(TextEditorViewController* controller) : controller_(controller) {}

QString NoteEditorAccess::string() const {
    return controller_ ? controller_->string() : QString();
}

TextRange NoteEditorAccess::selectedRange() const {
    return controller_ ? controller_->selectedRange() : TextRange{};
}

QString NoteEditorAccess::textIn(qsizetype start, qsizetype length) const {
    return controller_ ? controller_->textView()->textIn(start, length) : QString();
}

void NoteEditorAccess::insertText(const QString& text, TextRange range) {
    if (controller_) {
        controller_->heldChanges().perform([controller = controller_, text, range] {
            if (controller) {
                controller->insertText(text, range);
            }
        });
    }
}

void NoteEditorAccess::replaceAllText(const QString& text) {
    if (controller_) {
        controller_->heldChanges().perform([controller = controller_, text] {
            if (controller) {
                controller->replaceAllText(text);
            }
        });
    }
}

void NoteEditorAccess::replaceChangedText(const QString& current, const QString& text) {
    if (controller_) {
        controller_->heldChanges().perform([controller = controller_, current, text, at = revision()] {
            if (!controller) {
                return;
            }
            // A change that waited on a hold may come after others that
            // changed the note from `current`.
            if (controller->textView()->revision() == at) {
                controller->replaceChangedText(current, text);
            } else {
                controller->replaceAllText(text);
            }
        });
    }
}

unsigned long long NoteEditorAccess::revision() const {
    return controller_ ? controller_->textView()->revision() : 0;
}

void NoteEditorAccess::holdChanges() {
    if (controller_) {
        controller_->heldChanges().hold();
        // Typing is a change too: keys must not reach the covered text,
        // where the user cannot see them and saving would write over them.
        controller_->textView()->setEnabled(false);
    }
}

void NoteEditorAccess::releaseChanges(const std::optional<QString>& text) {
    if (!controller_) {
        return;
    }
    controller_->textView()->setEnabled(true);
    controller_->releaseHeldChanges(text);
    controller_->textView()->setFocus();
}

bool NoteEditorAccess::holdsChanges() const {
    return controller_ && controller_->heldChanges().isHeld();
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

bool NoteEditorAccess::perform(std::string_view selector) {
    return controller_ && controller_->perform(selector);
}

}  // namespace scrivloom

/*
 * Declares an adapter that answers the NoteEditing interface by calling into a
 * TextEditorViewController. The controller is held through a QPointer, which Qt sets to null when
 * that controller object is destroyed, so a member that checks it finds null rather than a
 * dangling pointer. The editor commands that take no arguments share one private forwarding
 * helper, which takes a pointer to a member function of the controller.
 */
#pragma once

#include <QPointer>

#include "Application/Editor/NoteInfoViewController.h"
#include "Application/Editor/TextEditorViewController.h"
#include "Application/Shell/NoteEditing.h"

namespace scrivloom {

// The editor pane as the runner and the result routine use it: each edit is
// one undoable step that is saved like typing. Does nothing once the pane is
// gone.
class NoteEditorAccess : public NoteEditing {
public:
    // Being explicit keeps a bare controller pointer from turning into an adapter by implicit
    // conversion. The adapter does not own the controller.
    explicit NoteEditorAccess(TextEditorViewController* controller);

    QString string() const override;
    TextRange selectedRange() const override;
    QString textIn(qsizetype start, qsizetype length) const override;
    std::optional<QString> insertText(const QString& text, TextRange range) override;
    std::optional<QString> replaceAllText(const QString& text) override;
    std::optional<QString> replaceChangedText(const QString& current, const QString& text) override;
    std::optional<QString> replaceFromOutside(const QString& text, const QString& title) override;
    unsigned long long revision() const override;
    void holdChanges() override;
    void releaseChanges(const std::optional<QString>& text) override;
    bool holdsChanges() const override;
    std::optional<QString> changeRefusal() const override;
    void refreshHighlighting() override;
    QWidget* window() const override;
    void setEditable(bool editable) override;
    bool isDirty() const override;
    std::optional<QString> temporaryText() const override;
    void revertTemporaryText() override;
    QString noteText() const override;
    void saveNote(std::function<void(const SaveResult& result)> completion) override;
    void setWrapsText(bool wraps) override;
    void setShowsLineNumbers(bool shows) override;
    void redisplayInvisibleCharacters() override;
    void streamToPreviewPasteboard() override;
    void recognizeText(const QUrl& imageFile) override;
    void transcribeAudio(const QUrl& audioFile) override;
    void selectCurrentLine() override;
    void selectCurrentWord() override;
    void selectCurrentParagraph() override;
    void increaseFontSize() override;
    void decreaseFontSize() override;
    void defaultFontSize() override;
    void goToLineNumber() override;
    QMetaObject::Connection observeChangeRefusal(QObject& receiver, std::function<void()> changed) override;

    // Answers null once the controller has been destroyed, so callers must check it before use.
    // The controller stays owned elsewhere.
    TextEditorViewController* controller() const { return controller_; }

private:
    // Runs `action` on the pane, while it lives.
    void forward(void (TextEditorViewController::*action)());

    // Non-owning and self-clearing: QPointer becomes null when the controller QObject is deleted.
    QPointer<TextEditorViewController> controller_;
};

}  // namespace scrivloom

#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "Application/Commands/FrontEditor.h"
#include "Application/Editor/SaveResult.h"
#include "Platform/Text/TextRange.h"

class QWidget;

namespace scrivloom {

using TextRange = platform::TextRange;

// What the runner, the result routine, the quit and the application's own
// actions need of the front editor: its text and selection, the two undoable
// ways of changing the text, the highlighting refresh after a change, the
// window its sheets go on, the note's save state, the view settings, the
// recognition of opened files and the editor's own menu actions.
class NoteEditing : public FrontEditor {
public:
    // The whole text of the editor's text view.
    virtual QString string() const = 0;
    // The selection (length 0: the insertion point), in the text view's
    // positions, where every line break counts as one.
    virtual TextRange selectedRange() const = 0;
    // The text of a range in those positions, each line break as the note
    // writes it (string() keeps a note's "\r\n", which counts as two there).
    virtual QString textIn(qsizetype start, qsizetype length) const = 0;
    // The edits below go through the note (Note.h) and answer why it
    // refused them, or nothing once made: while the paragraph rearranging
    // covers the note every change is refused, so that none is written
    // under the table and none is lost to the new order.
    //
    // Replaces `range` with `text` as one undoable edit that marks the note
    // changed like typing; the insertion point ends after the new text.
    virtual std::optional<QString> insertText(const QString& text, TextRange range) = 0;
    // Replaces the whole text as one undoable edit.
    virtual std::optional<QString> replaceAllText(const QString& text) = 0;
    // Makes `text` the whole text as replaceAllText does, where `current` is
    // what string() gives now: only the span where the two differ is
    // replaced, so putting a result into a long note costs what it changes.
    virtual std::optional<QString> replaceChangedText(const QString& current, const QString& text) = 0;
    // Replaces the whole text with one that no run made and the person did
    // not type (another program's text, an opened file, New Text), and
    // records the change in the run history under `title`, so that Restore
    // brings the old note back.
    virtual std::optional<QString> replaceFromOutside(const QString& text, const QString& title) = 0;
    // A number that moves on with every change of the text and with nothing
    // else: a run that saw this number at its start and sees it again at
    // its end knows the note still holds the text it started from.
    virtual unsigned long long revision() const = 0;
    // From now on the note refuses every change (the paragraph rearranging
    // covers the editor and would write over them); a text fetched by sync
    // waits for the release.
    virtual void holdChanges() = 0;
    // Ends the hold: `text`, when given, replaces the whole text first (one
    // undoable edit), then a text fetched meanwhile is weighed against it.
    virtual void releaseChanges(const std::optional<QString>& text) = 0;
    // True from holdChanges() to releaseChanges().
    virtual bool holdsChanges() const = 0;
    // Why an action that would change the note is refused now (the
    // rearranging, a preview shown in its place), in words for the person;
    // nothing: the note takes changes.
    virtual std::optional<QString> changeRefusal() const = 0;
    // Highlighting over the whole text again, after a change made in code.
    virtual void refreshHighlighting() = 0;
    // The window that holds the editor, or null.
    virtual QWidget* window() const = 0;
    // The note has changes that are not saved yet (also after a save that
    // failed).
    virtual bool isDirty() const = 0;
    // The earlier text shown in place of the note, or nothing.
    virtual std::optional<QString> temporaryText() const = 0;
    // Ends such a preview: the note's own text is shown again.
    virtual void revertTemporaryText() = 0;
    // Ends the preview when one is shown. Called before a command's output or
    // text from another program is put into the editor: the preview would
    // take that text for its own and drop it when the list closes.
    void endPreview() {
        if (temporaryText()) {
            revertTemporaryText();
        }
    }
    // The note's own text, also while a preview is shown in its place.
    virtual QString noteText() const = 0;
    // Writes the note (never a preview on show) now; `completion` runs once
    // the save ended, on any thread, with its outcome.
    virtual void saveNote(std::function<void(const SaveResult& result)> completion) = 0;

    // Soft wrap at the view's width, or one line per paragraph.
    virtual void setWrapsText(bool wraps) = 0;
    // Shows or hides the line-number ruler.
    virtual void setShowsLineNumbers(bool shows) = 0;
    // Draws the text again with invisible characters shown or not, as the
    // setting settings::showsInvisibleCharacters() now says.
    virtual void redisplayInvisibleCharacters() = 0;
    // Copies the whole text to the Markdown previewer's pasteboard while
    // streaming is on.
    virtual void streamToPreviewPasteboard() = 0;
    // Transcribes an audio or video file into the review sheet.
    virtual void transcribeAudio(const QUrl& audioFile) = 0;

    // ----- The editor's own actions (the Edit and View menus)

    // Selects the caret's line, word or paragraph.
    virtual void selectCurrentLine() = 0;
    virtual void selectCurrentWord() = 0;
    virtual void selectCurrentParagraph() = 0;
    // The font size of every note, a step up or down or back to the default.
    virtual void increaseFontSize() = 0;
    virtual void decreaseFontSize() = 0;
    virtual void defaultFontSize() = 0;
    // Asks for a line number and moves the caret there.
    virtual void goToLineNumber() = 0;

    // Calls `changed` whenever changeRefusal() may have changed (a hold
    // began or ended, a preview was shown or ended), while `receiver` and
    // the editor live or until the connection is broken. An editor whose
    // refusal never changes connects nothing.
    virtual QMetaObject::Connection observeChangeRefusal(QObject& /*receiver*/,
                                                         std::function<void()> /*changed*/) {
        return {};
    }

    bool hasWindow() const override { return window() != nullptr; }
    QWidget* sheetWindow() const override { return window(); }
};

// A window whose content is the editor split view. The front-editor lookup
// walks the application's windows for these.
class EditorWindow {
public:
    virtual ~EditorWindow() = default;
    // The editor of the first split view item, or null when that is not an editor.
    virtual NoteEditing* textEditorViewController() = 0;
};

}  // namespace scrivloom

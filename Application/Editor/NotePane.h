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

namespace platform {
struct Alert;
}

namespace scrivloom {

class Note;
class NoteTextView;

// The editor pane as the shell uses it (the runner, the result routine, the
// quit and the application's own actions): the note it shows, through which
// every reading and change of the text goes (Note: its text, revision,
// refusal, hold and edits), and the view around that note: the selection,
// the window, the display settings, the preview of an earlier text, the
// save, the dropped or opened files and the pane's own menu actions.
// TextEditorViewController is the one in the application. Main thread only.
class NotePane : public FrontEditor {
public:
    // The note this pane shows; it lives as long as the pane.
    virtual Note& note() = 0;
    virtual const Note& note() const = 0;

    // ----- The view

    // The window that holds the pane (the pane itself when it is one), or
    // null.
    virtual QWidget* hostWindow() const = 0;
    // The selection (length 0: the insertion point), in positions where
    // every line break counts as one.
    virtual platform::TextRange selectedRange() const = 0;
    // The text of a range in those positions, each line break as the note
    // writes it (Note::text keeps a note's "\r\n", which counts as two there).
    virtual QString textIn(qsizetype start, qsizetype length) const = 0;
    // Says `words`, which come without the person asking for them (a file
    // another program handed over and refused), in the window's bar, where
    // they stay until the person dismisses them: never on a sheet, which
    // would take the keys typed meanwhile and be answered by one of them.
    // Repeats of one `cause` fold into one line.
    virtual void tellUnasked(const QString& cause, const QString& words) = 0;
    // Asks `question`, which comes without the person asking for it (the
    // quit's, once the note could not be saved: a signal may have asked for
    // that quit, or its save may end seconds after the person asked),
    // in the window's bar: its answers are buttons pressed with the mouse,
    // the keys typed meanwhile go on into the note, and no key answers it.
    // `answered` gets the index of the answer pressed. Asked again with the
    // same `cause` before an answer, the new words take the old ones' place.
    virtual void askUnasked(const QString& cause, const platform::Alert& question,
                            std::function<void(int answer)> answered) = 0;
    // Takes the question of `cause` away unanswered: what it asked no longer
    // needs an answer.
    virtual void withdrawQuestion(const QString& cause) = 0;
    // Highlighting over the whole text again, after a change made in code.
    virtual void refreshHighlighting() = 0;
    // Soft wrap at the view's width, or one line per paragraph.
    virtual void setWrapsText(bool wraps) = 0;
    // Shows or hides the line-number ruler.
    virtual void setShowsLineNumbers(bool shows) = 0;
    // Draws the text again with invisible characters shown or not, as the
    // setting settings::showsInvisibleCharacters() now says.
    virtual void redisplayInvisibleCharacters() = 0;

    // ----- The paragraph rearranging over the note

    // The note refuses every change from now on (Note::hold); a text fetched
    // by sync waits for the release.
    virtual void holdChanges() = 0;
    // Ends the hold: `replacement`, when given, becomes the note first (one
    // undoable edit), then a text fetched meanwhile is weighed against it.
    virtual void releaseHeldChanges(const std::optional<QString>& replacement) = 0;

    // ----- The preview of an earlier text, and the save

    // The earlier text shown in place of the note, or nothing.
    virtual const std::optional<QString>& temporaryText() const = 0;
    // Ends such a preview: the note's own text is shown again.
    virtual void revertTemporaryText() = 0;
    // Ends the preview when one is shown. Called before a command's output or
    // text from another program is put into the note: the preview would take
    // that text for its own and drop it when the list closes.
    void endTemporaryText() {
        if (temporaryText()) {
            revertTemporaryText();
        }
    }
    // The note's own text, also while a preview is shown in its place.
    virtual QString noteText() const = 0;
    // The note has changes that are not saved yet (also after a save that
    // failed).
    virtual bool isDirty() const = 0;
    // Writes the note (never a preview on show) now; `completion` runs once
    // the save ended, on any thread, with its outcome.
    virtual void saveNote(std::function<void(const SaveResult& result)> completion) = 0;

    // ----- The rest

    // Copies the whole text to the Markdown previewer's pasteboard while
    // streaming is on.
    virtual void streamToPreviewPasteboard() = 0;
    // Transcribes an audio or video file into the review sheet.
    virtual void transcribeAudio(const QUrl& audioFile) = 0;

    // ----- The pane's own actions (the Edit and View menus)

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

    // The view that shows the note, through which the person edits it
    // (NoteTextView::editByPerson): the application's line actions and the
    // items of its context menu act there. Null for a pane without one.
    virtual NoteTextView* textView() const { return nullptr; }

    // Calls `changed` whenever Note::refusal() may have changed (a hold
    // began or ended, a preview was shown or ended), while `receiver` and
    // the pane live or until the connection is broken. A pane whose note's
    // refusal never changes connects nothing.
    virtual QMetaObject::Connection observeChangeRefusal(QObject& /*receiver*/,
                                                         std::function<void()> /*changed*/) {
        return {};
    }
    // Calls `saved` each time a save (the editor's own, or saveNote) leaves
    // the note with no unsaved changes, while `receiver` and the pane live
    // or until the connection is broken. A pane whose saves are not its own
    // to tell of connects nothing.
    virtual QMetaObject::Connection observeSaves(QObject& /*receiver*/, std::function<void()> /*saved*/) {
        return {};
    }

    QWidget* sheetWindow() const override { return hostWindow(); }
};

}  // namespace scrivloom

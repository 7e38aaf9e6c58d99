#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "Application/Commands/Command.h"
#include "Application/Editor/CaretNotice.h"
#include "Application/Editor/EditorModel.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/NoteInfoViewController.h"
#include "Application/Editor/NotePane.h"
#include "Application/Editor/NoteTextView.h"
#include "Application/Editor/Recognition.h"
#include "Application/Editor/ReviewSheets.h"
#include "Application/Editor/SaveFailureBar.h"
#include "Application/Editor/UnreadableNotes.h"
#include "Platform/Text/TextRange.h"

namespace scrivloom {

class DataHelper;
class EditorHost;
class LineNumbersRulerView;

// The editor pane of the main window: the note's text view with its
// line-number gutter. Made once with the window: it fills the view with the
// note (or with text handed on standard input; a long one is drawn from its
// first screen on, and what the person does to it before the rest is in
// puts the rest in first, see Note::load), then starts sync,
// saves the note five seconds after the first unsaved change (with a bar
// above the text while saves fail), keeps the statistics panel and the caret
// status current, shows earlier texts as a temporary preview, takes dropped
// files, and offers the editor's actions. It is the pane the shell uses
// (NotePane). Main thread only.
class TextEditorViewController : public QWidget, public NotePane, public EditorSurface, public DragDelegate {
    Q_OBJECT
public:
    static constexpr qreal lineHeightMultiple = 1.6;

    // `host` and `data` outlive the controller. The statistics panel is
    // attached with setNoteInfoViewController; until then figures go nowhere.
    TextEditorViewController(EditorHost& host, DataHelper& data,
                             RecognitionEngines engines = unavailableRecognitionEngines(),
                             QWidget* parent = nullptr);
    ~TextEditorViewController() override;

    NoteTextView* textView() const override { return textView_; }
    LineNumbersRulerView* lineNumberRulerView() const { return lineNumberRulerView_; }

    void setNoteInfoViewController(NoteInfoViewController* panel);
    NoteInfoViewController* noteInfoViewController() const { return noteInfoViewController_; }

    // Unsaved changes (never for text from standard input), also after a
    // save that failed.
    bool isDirty() const override { return model_->isDirty(); }
    // Why the latest save failed; nothing once one succeeded.
    const std::optional<std::string>& saveFailure() const { return model_->saveFailure(); }
    // The bar above the text that says why the note is not saved.
    SaveFailureBar* saveFailureBar() const { return saveFailureBar_; }
    // The text of the preview on show; nothing when no preview is shown.
    const std::optional<QString>& temporaryText() const override { return model_->temporaryText(); }
    // The note's text: the one a preview will put back while it is shown.
    QString noteText() const override { return model_->noteText(); }
    // Saves the note now (never a preview on show); `completion` runs once
    // the save ended, on any thread.
    void saveNote(EditorModel::SaveCompletion completion) override { model_->saveNow(std::move(completion)); }
    // For the end of the process, which turns the main queue no more: writes
    // unsaved changes of the note now and returns once they are written, or
    // failed to be. Rearranging is ended first (the window's cancel): a
    // covered note is not written here.
    void saveBeforeEnd();
    // After saveBeforeEnd, for an end that asks nothing (the display went
    // away, and no window can ask what becomes of a note not saved): changes
    // that the note file would not take are kept where they can be
    // (DataHelper::keepNoteNotSaved), and standard error says where.
    void keepNoteNotSaved();
    // The latest transcription, kept until the next one.
    const std::shared_ptr<Transcriber>& transcriber() const { return reviewSheets_->transcriber(); }

    // ----- The text, as the command runner uses it

    // The note as a document: every change made in code goes through it.
    Note& note() override { return *note_; }
    const Note& note() const override { return *note_; }
    // The whole text; a note still loading is put in whole first, as it is
    // for every reader or edit of the whole note here.
    QString string() const { return note_->text(); }
    // The selection (length 0: the caret), in UTF-16 units.
    platform::TextRange selectedRange() const override;
    // The text of a range in those positions; a note still loading is put
    // in whole first.
    QString textIn(qsizetype start, qsizetype length) const override;
    // Makes `text` the whole text through note(): only where it differs from
    // the note is replaced, and a text equal to the note is no edit at all;
    // refused, with the reason, while the note is held.
    std::optional<QString> replaceAllText(const QString& text);

    // ----- Previews of earlier texts (the history list)
    void showTemporaryText(const Command::RevertInfo& entry);
    void revertTemporaryText() override;
    // Nothing once restored, else why the note refused it.
    std::optional<QString> restoreText(const Command::RevertInfo& entry);
    void applyNormalAppearance();
    void applyInvertedAppearance();

    // Copies the whole text to the pasteboard "mkStreamingPreview" while
    // the host streams to the Markdown previewer.
    void streamToPreviewPasteboard() override;
    // Styles, custom links and — with settings::linkMode() — detected
    // links, applied again to the whole note.
    void refreshHighlighting() override;
    // Shows or hides the line numbers by settings::showsLineNumbers().
    void updateLineNumbersVisibility();
    void setWrapsText(bool wraps) override;
    void setShowsLineNumbers(bool shows) override;
    // The view reads the setting each time it draws.
    void redisplayInvisibleCharacters() override;
    QWidget* hostWindow() const override { return window(); }
    // In the bar above the text (SaveFailureBar::tell).
    void tellUnasked(const QString& cause, const QString& words) override;
    void askUnasked(const QString& cause, const platform::Alert& question,
                    std::function<void(int answer)> answered) override;
    void withdrawQuestion(const QString& cause) override;

    // The paragraph rearranging covers the note: the note refuses changes
    // (Note::hold), and a text fetched by sync waits apart. A save while it
    // waits writes nothing over it: what no save wrote yet is kept beside
    // the note instead (DataHelper::keepUnsavedBesideNote).
    void holdChanges() override;
    // Ends the hold: `replacement`, when given, becomes the note (one
    // undoable edit, saved like typing). A text fetched by sync meanwhile is
    // then applied as any fetched text is, unless the replacement changed
    // the note into something else: that edit came later and stays, and the
    // fetched text is kept aside (DataHelper::keepPulledTextAside) so that
    // neither text is lost.
    // Should it not be kept, it is applied after all, and the replacement
    // stays one undo away.
    void releaseHeldChanges(const std::optional<QString>& replacement) override;

    // ----- Dropped files
    void recognizeText(const QUrl& imageFile) override;
    void transcribeAudio(const QUrl& audioFile) override;
    // Audio and video go to transcription, images to text recognition, any
    // other file replaces the note when it reads as text (see
    // readOutsideTextFile: a file too large for a note is left unread). A
    // file, or a text, too large for the note is said in a sheet.
    void handleDrop(const QUrl& item) override;

    // ----- Menu actions
    void selectCurrentLine() override;
    void selectCurrentParagraph() override;
    void selectCurrentWord() override;
    void increaseFontSize() override;
    void decreaseFontSize() override;
    void defaultFontSize() override;
    // The prompt "Line Number:" on the front editor's window; a whole number
    // moves the caret to that line.
    void goToLineNumber() override;
    QMetaObject::Connection observeChangeRefusal(QObject& receiver, std::function<void()> changed) override;
    QMetaObject::Connection observeSaves(QObject& receiver, std::function<void()> saved) override;

    // ----- FrontEditor
    // Not editable while a command runs: keys that would change the text
    // then beep and, while the host says the run can be cancelled, show
    // kRunUnderWayNotice beside the caret, instead of vanishing without a
    // sign; the notice goes once the editor is editable again.
    void setEditable(bool editable) override;
    bool hasWindow() const override;

    static const QString kRunUnderWayNotice;
    // That notice, a label over the text; null until it was first needed.
    const QLabel* runUnderWayNotice() const { return runUnderWayNotice_; }
    // An undo the person asks for that finds nothing left, because the note
    // gave back the earlier steps past its undo budget, says so beside the
    // caret (Note::undoGivenBack) until the person edits, moves the caret
    // or the note changes; it takes no key. Null until it was first needed.
    const QLabel* undoGivenBackNotice() const { return undoGivenBackNotice_; }

signals:
    // What the note's refusal of changes reads may have changed: its hold
    // began or ended, or a preview was shown in its place or ended.
    void changeRefusalChanged();
    // A save left the note with no unsaved changes.
    void noteWasSaved();

protected:
    // Control with the wheel over the text changes the font size, a point
    // for each notch.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // EditorSurface
    void showPreview(const QString& text) override;
    void endPreview() override;
    TextPlace placeOf(qsizetype offset) const override;
    void showStatistics(const QString& text) override;
    void showStatisticsOfWholeText() override;
    void abandonStatistics() override;
    void showCursorStatus(const QString& status) override;
    void setPreviewAppearance(bool inverted) override;
    void showSaveFailure(const std::optional<QString>& failure) override;
    void noteSaved() override { emit noteWasSaved(); }

    void applyPalette();
    void changeFontSize(double step);
    // Says in the window's bar where a text kept beside the note is: the
    // bytes of a note file or a record that did not read as text, a text
    // that sync replaced, or a note not saved when the application ended.
    // Once the person dismissed the line, the text is no longer listed as
    // untold (DataHelper::keptTextsNotTold); until then each start says it.
    void tellNoteTextKept(const KeptNoteText& kept);
    // An edit the person asked for did nothing: a sign, and `why` on a
    // sheet when there is a reason to read (NoteTextView::editRefused).
    void tellEditRefused(const QString& why);
    void showRunUnderWayNotice();
    void tellUndoGivenBack(const QString& why);

    EditorHost& host_;
    DataHelper& data_;
    // The note's text, which the view shows and the model saves.
    std::unique_ptr<Note> note_;
    SaveFailureBar* saveFailureBar_ = nullptr;
    NoteTextView* textView_ = nullptr;
    LineNumbersRulerView* lineNumberRulerView_ = nullptr;
    QPointer<NoteInfoViewController> noteInfoViewController_;
    std::shared_ptr<EditorModel> model_;
    ReviewSheets* reviewSheets_ = nullptr;
    bool inverted_ = false;
    // What setEditable last asked for; a preview is read-only whatever it is.
    bool editable_ = true;
    CaretNotice* runUnderWayNotice_ = nullptr;
    CaretNotice* undoGivenBackNotice_ = nullptr;
    // The latest text fetched while changes were held.
    std::optional<QString> fetchedWhileHeld_;
    // Wheel turns with Control, in eighths of a degree, not yet a whole notch
    // (fine-grained wheels and touchpads send parts of one).
    int fontSizeWheelTurn_ = 0;
};

}  // namespace scrivloom

#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Application/Commands/Command.h"
#include "Application/Editor/CursorStatus.h"
#include "Application/Editor/NoteSnapshot.h"
#include "Application/Editor/SaveResult.h"
#include "Application/Editor/SaveSource.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

class Note;

// What the editor's state machine asks of the view that shows the note.
class EditorSurface {
public:
    virtual ~EditorSurface() = default;
    // The characters of a range of the text on screen (a preview's while one
    // is shown).
    virtual QString textIn(qsizetype start, qsizetype length) const = 0;
    // The line and column of a UTF-16 offset.
    virtual TextPlace placeOf(qsizetype offset) const = 0;
    // Shows `text` read-only in place of the note (another call: the next
    // text in its place). The note's own text, with its undo and redo
    // history, modified state, caret and scroll position, is only put aside,
    // so showing a text costs what that text does, whatever the note holds.
    virtual void showPreview(const QString& text) = 0;
    // Shows the note again as it was put aside.
    virtual void endPreview() = 0;
    virtual void refreshHighlighting() = 0;
    // Hands `text` to the statistics panel and asks it to refresh.
    virtual void showStatistics(const QString& text) = 0;
    // Hands the note's whole text to the statistics panel as showStatistics
    // would, as a snapshot of it (Note::snapshot) that the panel reads on
    // its worker: the window never copies the note for the figures.
    virtual void showStatisticsOfWholeText() = 0;
    // The note changed: figures still being measured are of an older text,
    // and are neither finished nor shown.
    virtual void abandonStatistics() = 0;
    // Writes the panel's status line.
    virtual void showCursorStatus(const QString& status) = 0;
    // A preview is shown in the opposite light or dark appearance.
    virtual void setPreviewAppearance(bool inverted) = 0;
    // Copies the text to the streaming pasteboard while streaming is on.
    virtual void streamToPreviewPasteboard() = 0;
    // Tells that the note is not saved and why (`failure`), or, with nothing,
    // that it is saved again.
    virtual void showSaveFailure(const std::optional<QString>& failure) = 0;
    // A save ended with the note file holding the text, and no change since
    // is left unsaved: the note has no unsaved changes now.
    virtual void noteSaved() = 0;
};

// The editor without its widgets: the dirty flag and the save five seconds
// after the first change not yet saved, the retries of a save that failed,
// the statistics tick (on a long note, only once the typing pauses), the
// caret status and the temporary preview of an earlier text. Its timers run on the main queue and
// the dispatch clock, so tests drive it with a manual clock. Main thread
// only.
class EditorModel : public std::enable_shared_from_this<EditorModel> {
public:
    static constexpr double kSaveDelay = 5.0;
    static constexpr double kStatisticsInterval = 1.0;
    // A note at least this long (in UTF-16 units) is measured only once no
    // change came for kStatisticsInterval: taking it out of the view and
    // measuring it costs more than a key, and figures that change under the
    // fingers are not read anyway.
    static constexpr qsizetype kDeferredStatisticsLength = qsizetype(1) << 20;
    // A save that failed is tried again after kSaveDelay, and then after
    // twice as long each time it fails again, up to this.
    static constexpr double kLongestRetryDelay = 60.0;

    using SaveCompletion = std::function<void(const SaveResult& result)>;
    // Writes the note (reading the snapshot on any thread), which holds
    // what `source` says; calls the completion (on any thread) once the save
    // ended, with its outcome.
    using SaveFunction =
        std::function<void(const NoteSnapshot& note, SaveSource source, SaveCompletion completion)>;

    // Keeps `typed`, the note with changes that no save wrote, before
    // `pulled` replaces it (on the calling thread, beside the note, telling
    // the person where); answers false only when it could not be kept.
    using KeepFunction = std::function<bool(const QString& typed, const QString& pulled)>;

    // `note` (the text, which the model loads, replaces and saves) and
    // `surface` (the view) must outlive the model or be let go with
    // detach(); the model's owner calls textDidChange on Note::changed.
    // Text from standard input (`savesToNote` false) is never saved over the
    // note, and such an editor never has unsaved changes.
    static std::shared_ptr<EditorModel> make(Note& note, EditorSurface& surface, SaveFunction save,
                                             KeepFunction keep, bool savesToNote = true);

    // The surface is going away: a change still waiting for its save is
    // saved now, and nothing is called on the note or the surface any more.
    void detach();

    // Fills the view with the first text; that is no change to save. A
    // long text comes in over several turns of the main queue, and
    // `loaded` runs once it is whole (at once for a short one); until then
    // nothing is saved: saveNow completes at once without writing, since
    // the note file holds the text.
    void load(const QString& text, std::function<void()> loaded = {});
    bool isLoading() const { return loading_; }
    // Starts the statistics: the whole text at once, and then every second
    // when it changed (a long note: when it changed and then rested for a
    // second).
    void start();

    // The statistics panel came: it is handed the whole text at once, also
    // while the note still comes in (the text read is the note's), and
    // start() does not measure that text again.
    void panelAttached();

    // A change of the text (typing, pasting, any edit through the view).
    // Nothing while a preview is shown or the first text is loading.
    void textDidChange();
    // The caret or selection moved: the status line follows at once (it
    // reads only the lines of the caret and the selection's end, so it is
    // never stale and costs the same on any note). A selection hands its text
    // to the statistics; clearing it hands back the whole text, once.
    void selectionDidChange(qsizetype start, qsizetype length);

    // Shows the entry's text (an empty text for an entry without one) in
    // place of the note, which stays as it was before the first preview of a
    // run of previews.
    void showTemporaryText(const Command::RevertInfo& entry);
    // Ends the preview and shows the note again.
    void revertTemporaryText();
    // Ends the preview and makes the entry's text (an empty text for an
    // entry without one) the note: one undoable change, saved like typing.
    // Answers why the note refused it (it is held), or nothing.
    std::optional<QString> restoreText(const Command::RevertInfo& entry);
    // A newer text fetched by sync: it replaces the note, or while a preview
    // is shown it waits and replaces the note when the preview ends. Every
    // pulled text comes in here, also one that waited for the note's hold to
    // end. Changes no save wrote yet are in no file (the pulled text is the
    // note file's already): they are kept first (KeepFunction), at once, and
    // while they cannot be kept the pulled text does not go in: the note
    // stays as typed, for its save to go over the pulled text.
    void fetchedText(const QString& text);

    // The note's text, not a preview's; while a preview is shown, a text
    // fetched meanwhile.
    QString noteText() const;
    // What a save of noteText() now carries: the text last fetched, when
    // nothing changed the note since it went in (or while it waits for a
    // preview to end); else an edit.
    SaveSource saveSource() const;

    // Saves the note's text now (never a preview on show) in place of a save
    // still waiting, handing the writer a snapshot of it rather than a copy,
    // so that a long note costs the window no more than a short one; `completion` runs once the save ended,
    // on any thread, or at once (as written) when nothing can be saved.
    void saveNow(SaveCompletion completion);

    // Unsaved changes, also after a save that failed: the note stays dirty,
    // the surface shows why, and the save is tried again (kSaveDelay, then
    // longer each time, up to kLongestRetryDelay) until one succeeds; and
    // the person's edits of a note still loading (saveNow puts it in first).
    bool isDirty() const;
    // Why the latest save failed; nothing once one succeeded.
    const std::optional<std::string>& saveFailure() const { return saveFailure_; }
    bool summaryIsDirty() const { return summaryIsDirty_; }
    bool textIsSelected() const { return textIsSelected_; }
    bool savesToNote() const { return savesToNote_; }
    const std::optional<QString>& temporaryText() const { return temporaryText_; }

private:
    EditorModel(Note& note, EditorSurface& surface, SaveFunction save, KeepFunction keep, bool savesToNote);
    // Shows the note again, if a preview is shown.
    void endPreview();
    // Hands the panel the whole text: the preview's while one is shown.
    void showWholeTextStatistics();
    void scheduleSave();
    // Arms the save timer to fire `delay` seconds from now.
    void armSaveTimer(double delay);
    void save(SaveCompletion completion = {});
    // What noteText() gives, as a snapshot.
    NoteSnapshot noteSnapshot() const;
    // Takes the outcome of the save made after change number `savedChange`.
    void saveEnded(unsigned long long savedChange, const SaveResult& result);
    std::weak_ptr<EditorModel> weak() { return weak_from_this(); }

    Note* note_;
    EditorSurface* surface_;
    SaveFunction save_;
    KeepFunction keep_;
    bool savesToNote_;
    bool loading_ = false;
    bool isDirty_ = false;
    bool summaryIsDirty_ = false;
    bool textIsSelected_ = false;
    // The panel was handed the whole text, which has not changed since.
    bool figuresHanded_ = false;
    // Counts changes, so that a save that ends after a newer change does not
    // mark that change saved.
    unsigned long long changes_ = 0;
    // When the latest change came, on the dispatch clock.
    double lastChange_ = 0;
    std::optional<QString> temporaryText_;
    std::optional<QString> fetchedDuringPreview_;
    // The text the latest pull put in the note (or left waiting for the
    // preview to end): a note unsaved only with that holds nothing typed.
    std::optional<QString> lastPulled_;
    // The note's revision (Note::revision) right after the latest fetched
    // text went in: while it is the same, the note holds nothing typed.
    std::optional<unsigned long long> pulledRevision_;
    std::optional<std::string> saveFailure_;
    // How long the next retry of a failed save waits.
    double retryDelay_ = kSaveDelay;
    std::shared_ptr<platform::TimerSource> dirtyTimer_;
    std::shared_ptr<platform::TimerSource> summaryTimer_;
};

}  // namespace scrivloom

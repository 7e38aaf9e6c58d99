#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Application/Commands/Command.h"
#include "Application/Editor/CursorStatus.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

// What the editor's state machine asks of the view that shows the note.
class EditorSurface {
public:
    virtual ~EditorSurface() = default;
    // The whole text on screen.
    virtual QString wholeText() const = 0;
    // The characters of a range of it.
    virtual QString textIn(qsizetype start, qsizetype length) const = 0;
    // The line and column of a UTF-16 offset.
    virtual TextPlace placeOf(qsizetype offset) const = 0;
    // The note's whole text, also while a preview is shown in its place.
    virtual QString noteDocumentText() const = 0;
    // Replaces the whole text through the editing path; the surface reports
    // the change back with EditorModel::textDidChange, as typing does.
    virtual void replaceAllText(const QString& text) = 0;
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
    // Writes the panel's status line.
    virtual void showCursorStatus(const QString& status) = 0;
    // A preview is shown in the opposite light or dark appearance.
    virtual void setPreviewAppearance(bool inverted) = 0;
    // Copies the text to the streaming pasteboard while streaming is on.
    virtual void streamToPreviewPasteboard() = 0;
};

// The editor without its widgets: the dirty flag and the save five seconds
// after the first change not yet saved, the statistics tick, the caret
// status and the temporary preview of an earlier text. Its timers run on the main queue and
// the dispatch clock, so tests drive it with a manual clock. Main thread
// only.
class EditorModel : public std::enable_shared_from_this<EditorModel> {
public:
    static constexpr double kSaveDelay = 5.0;
    static constexpr double kStatisticsInterval = 1.0;

    // Writes the note; calls the completion (on any thread) once it is saved.
    using SaveFunction = std::function<void(const QString& text, std::function<void()> completion)>;

    // `surface` must outlive the model or be let go with detach(). Text from
    // standard input (`savesToNote` false) is never saved over the note, and
    // such an editor never has unsaved changes.
    static std::shared_ptr<EditorModel> make(EditorSurface& surface, SaveFunction save,
                                             bool savesToNote = true);

    // The surface is going away: a change still waiting for its save is
    // saved now, and nothing is called on the surface any more.
    void detach();

    // Fills the view with the first text; that is no change to save.
    void load(const QString& text);
    // Starts the statistics: the whole text one second from now, and then
    // every second when it changed.
    void start();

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
    void restoreText(const Command::RevertInfo& entry);
    // A newer text fetched by sync: it replaces the note, or while a preview
    // is shown it waits and replaces the note when the preview ends.
    void fetchedText(const QString& text);

    // The note's text, not a preview's; while a preview is shown, a text
    // fetched meanwhile.
    QString noteText() const;

    // Saves the note's text now (never a preview on show) in place of a save
    // still waiting; `completion` runs once it is written, on any thread, or
    // at once when nothing can be saved.
    void saveNow(std::function<void()> completion);

    bool isDirty() const { return isDirty_; }
    bool summaryIsDirty() const { return summaryIsDirty_; }
    bool textIsSelected() const { return textIsSelected_; }
    bool savesToNote() const { return savesToNote_; }
    const std::optional<QString>& temporaryText() const { return temporaryText_; }

private:
    EditorModel(EditorSurface& surface, SaveFunction save, bool savesToNote);
    // Shows the note again, if a preview is shown.
    void endPreview();
    void scheduleSave();
    void save(std::function<void()> completion = {});
    std::weak_ptr<EditorModel> weak() { return weak_from_this(); }

    EditorSurface* surface_;
    SaveFunction save_;
    bool savesToNote_;
    bool loading_ = false;
    bool isDirty_ = false;
    bool summaryIsDirty_ = false;
    bool textIsSelected_ = false;
    // Counts changes, so that a save that ends after a newer change does not
    // mark that change saved.
    unsigned long long changes_ = 0;
    std::optional<QString> temporaryText_;
    std::optional<QString> fetchedDuringPreview_;
    std::shared_ptr<platform::TimerSource> dirtyTimer_;
    std::shared_ptr<platform::TimerSource> summaryTimer_;
};

}  // namespace scrivloom

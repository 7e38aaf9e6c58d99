#pragma once

#include <QObject>
#include <QString>
#include <QTextBlock>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Editor/DocumentBuild.h"
#include "Application/Editor/KnownText.h"
#include "Application/Editor/LoadingEdits.h"
#include "Application/Editor/NoteLines.h"
#include "Application/Editor/NoteReplacement.h"
#include "Application/Editor/NoteSize.h"
#include "Application/Editor/NoteSnapshot.h"
#include "Application/Editor/ShownPlace.h"
#include "Platform/Text/TextRange.h"

class QTextCursor;
class QTextDocument;

namespace scrivloom {

class DocumentStep;
class NoteMirror;
class PlaceStep;
class ScrivloomLayoutManager;

// The note as a document: it owns the note's text (a QTextDocument with its
// lines, NoteLines.h, and a mirror of its text, NoteMirror.h), the text's
// revision, its undo steps and its loading, and it is the one door through
// which the text changes. A run's result, a restore from the history,
// another program's text, recognised text, a text pulled by sync, New
// Text, an opened or dropped file and a new order of paragraphs all come
// through its edits, and every edit the person makes in the view that
// shows it (NoteTextView) through editByPerson(). Whoever
// follows the text (the editor's dirty flag and save, the statistics)
// follows changed().
//
// The hold: while the paragraph rearranging covers the note, every change
// is refused, with the reason the person is shown, and nothing waits to be
// replayed over the new order (a change kept for later would land at
// places the new order has moved). A preview of an earlier text shown in
// the note's place is no hold: the actions that would change the note are
// refused meanwhile (refusal()), but text from outside ends the preview
// first and then goes in.
//
// Main thread only; the snapshots it gives may be read on any thread.
class Note : public QObject {
    Q_OBJECT
public:
    // The reasons given for a refused change.
    static const QString kRearrangingRefusal;
    static const QString kPreviewRefusal;
    // The history titles of whole-note changes from outside (replaceFromOutside).
    static const QString kOpenedFileTitle;
    static const QString kNewTextTitle;
    static const QString kOutsideTextTitle;
    static const QString kRecognizedTextTitle;

    explicit Note(QObject* parent = nullptr);
    ~Note() override;

    // ----- The document

    // The note's document, which a view shows. Another one takes its place
    // once a long text has loaded, when a long result built aside goes in,
    // and when an undo or a redo crosses such a result (documentReplaced()).
    QTextDocument* document() const { return document_; }
    ScrivloomLayoutManager& layoutManager() const { return *layout_; }
    // The note's lines over the document's blocks; every edit of the text in
    // code goes through its insert().
    NoteLines& lines() { return lines_; }
    const NoteLines& lines() const { return lines_; }
    // The note's own line break, which text() puts after a line made without
    // another: that of the text last put in whole when it used one kind
    // throughout ("\r\n" or "\r"), else "\n".
    const QString& lineBreak() const { return lines_.lineBreak(); }

    // ----- Reading

    // The whole text; a note still loading is put in whole first. A long
    // note (kTextReadyLength units or more) is taken out of its document on
    // a worker once it is whole and again kTextReadyDelay seconds after its
    // edits pause, so that a command started then finds it taken instead of
    // holding the window for the copy.
    QString text() const;
    static constexpr qsizetype kTextReadyLength = KnownText::kReadyLength;
    static constexpr double kTextReadyDelay = KnownText::kReadyDelay;
    // Whether text() answers now without taking the text out (for tests and
    // benchmarks).
    bool holdsText() const;
    // The text of a range of offsets, with the same line breaks.
    QString textIn(qsizetype start, qsizetype length) const;
    // The text between two document positions as a copy to the clipboard
    // takes it: each line ending in "\n". The whole of a note whose lines
    // all end in "\n" is the text it holds already.
    QString copyOf(int from, int to) const;
    // The length of the text in UTF-16 units, without taking it out.
    qsizetype length() const;
    // The text as text() gives it, taken without copying it (NoteSnapshot.h):
    // for a save or the statistics, which read it on another thread. While a
    // text loads, that text, which is the note's already.
    NoteSnapshot snapshot() const;
    // Moves on with every change of the text (typing, an edit in code, an
    // undo or a redo, a replacement, a load) and with nothing else, such as
    // drawing, highlighting or a preview shown and ended: the number seen
    // before means the note holds the text it held then, so a command that
    // ran on that text may put its result in. While a preview is shown the
    // number is one of that preview's, which the note never has: a result
    // of a run started on what the person saw then never lands on the note.
    unsigned long long revision() const;

    // ----- Loading

    // Fills the note with `text`, as no step of the undo history: a text
    // longer than kFirstLoadLength has its first lines (more than a screen
    // holds) put in at once, so that they are drawn at once, and where it is
    // longer still its last lines after them (lastLinesStart), so that its
    // end is there at once too; a worker builds the whole document
    // (DocumentBuild.h), which then takes the first one's place
    // (aboutToReplaceDocument(), documentReplaced()). `loaded` runs once the
    // whole text is in: at once for a shorter text. The text is then the
    // note's known text: text() gives it, shared, without taking it back out
    // of the document. isLoading() meanwhile.
    //
    // Meanwhile the person's edits of the first and the last lines go in at
    // once (editByPerson, where takesEditAt), with their undo steps, and the
    // whole document takes them again, step by step, before it takes the
    // first one's place (LoadingEdits.h); length(), textIn() and the bytes
    // weighed count them. changed() comes once more after `loaded` when
    // they changed the text, so that the note is saved with them.
    void load(const QString& text, std::function<void()> loaded);
    static constexpr qsizetype kFirstLoadLength = scrivloom::kFirstLoadLength;
    bool isLoading() const { return loading_ != nullptr; }
    // Whether an edit of `cursor`'s selection, in the document shown, goes
    // in without the rest of a text still loading: it lies on the first
    // lines and ends before the last of them, which the lines still to come
    // follow (or, where no last lines are shown, go on), or it lies on the
    // last lines and starts after the first of them. A key's edit reaches at
    // most the line beside its caret's, so no edit made there touches the
    // lines to come. Always once the note is whole.
    bool takesEditAt(const QTextCursor& cursor) const;
    // Whether the document shown ends where the note will: always but while
    // a text loads that shows only its first lines.
    bool showsEnd() const { return !loading_ || loading_->lastLines.isValid(); }
    // While a text loads with its last lines shown after its first ones, the
    // first block of those last lines, which the lines still to come go
    // before; an invalid block otherwise.
    QTextBlock linesToComeBefore() const { return loading_ ? loading_->lastLines : QTextBlock(); }
    // Whether the positions from `from` to `to` of the document shown take
    // in the lines still to come (they lie on both sides of them).
    bool spansLinesToCome(int from, int to) const;
    // The note's offset of a position in the document shown, and the
    // position of an offset (NoteLines::offsetOf, positionOf), the lines
    // still to come counted: an offset among them is where they go.
    qsizetype offsetOf(int position) const;
    int positionOf(qsizetype offset) const;
    // The note's number of the line that holds `block` of the document
    // shown, from 1, the lines still to come counted (NoteLines::lineNumber).
    int lineNumberOf(const QTextBlock& block) const;
    // Whether the person edited the lines shown of a text still loading
    // (their text differs from the one loaded).
    bool isEditedWhileLoading() const;
    // Puts the whole of a text still loading in at once, waiting for the
    // worker if need be (`loaded` runs); nothing when none is. Whoever needs
    // the whole note calls it first, and so does whatever the person does
    // that reaches the lines still to come (a drop, Select All, a key beside
    // them, their place scrolled into view, a selection across them), so
    // that it acts on the whole note and is never lost. Called while the
    // first lines or the whole document go in (by whoever that wakes) it
    // does nothing: the caller meets the note as far as it is in.
    void finishLoading();
    // Puts in whatever the note still has to take in, a loading text or a
    // replacement made in slices, so the caller meets the whole note.
    void finishPuttingIn();
    // The lines the note has (NoteLines::lineCount), or, while a text is
    // loading, the lines it will have once it is whole.
    int lineCountWhenLoaded() const;

    // ----- The hold

    // Why an action that changes the note is refused now: the rearranging,
    // or a preview shown in the note's place; nothing: it goes in.
    std::optional<QString> refusal() const;
    // From now on every change is refused, the person's typing too
    // (editByPerson; heldChanged()).
    void hold();
    // Ends the hold: `order`, when given, becomes the note first (one
    // undoable edit, saved like typing), and the view takes the keyboard
    // again.
    void release(const std::optional<QString>& order);
    bool isHeld() const { return held_; }
    // A view shows an earlier text in the note's place (each call with true
    // another one), or no longer does.
    void setPreviewShown(bool shown);

    // ----- Edits: each answers why it was refused, or nothing once made.
    //
    // Besides the hold, an edit is refused when the note would take more
    // than largestText bytes in its file (NoteSize.h), and more than it takes
    // now (oversizeChangeRefusal): no change made here leaves the note too
    // large to be saved and opened again, while one that cuts down a note
    // that typing took past the limit still goes in. Only a note past a
    // third of the limit in length is measured.

    // The most bytes the note may take: kLargestNote, or the limit of the
    // note file it is saved to (DataHelper::largestNote).
    std::uint64_t largestText = kLargestNote;

    // Replaces `range` (positions where every line break counts as one)
    // with `text` as one undoable edit saved like typing; the caret ends
    // after the new text (caretPlaced()).
    std::optional<QString> insert(const QString& text, platform::TextRange range);
    // Makes `text` the whole note the same way: only where it differs is
    // replaced (a long change in slices), and a text equal to the note is no
    // edit at all.
    std::optional<QString> replaceAll(const QString& text);
    // The same, where `current` is text() now, so it is not taken twice.
    //
    // Only the span where the two differ (ChangedSpan.h) is replaced, so a
    // result that changes a little of a long note costs what it changes,
    // and the caret and the scroll position stay with the text around the
    // change. One undoable edit. A text whose line breaks are of another
    // kind than the note's own is put in whole. A replacement of slicedFrom
    // units or more (what is taken out and put in) would hold the window
    // for as long as the document takes it in: it is made in slices of
    // about sliceUnits, one per turn of the event loop (NoteReplacement.h),
    // with the same text, caret and single undo step in the end
    // (isReplacing() meanwhile). A replacement of builtFrom units or more
    // that takes out most of the note (or puts in another kind of line
    // break) is not made in the document shown at all: a worker builds the
    // result's document (DocumentBuild.h), which then takes the shown one's
    // place, so the window is held only for the swap; the document before
    // is kept aside for the undo (DocumentStep, NoteSteps.h). So is any
    // replacement that the undo budget has built aside (below). It counts as
    // made from the call on: text(), snapshot() and revision() answer as
    // they will once it is made, and whatever else reads or edits the note
    // before then (textIn(), a key, a click, an undo, a preview) gets the
    // rest made at once first, waiting for the worker if need be.
    std::optional<QString> replaceChanged(const QString& current, const QString& text);
    // Replaces the whole text with `text` as one undoable edit, also where
    // it is the same text; made at once, but built aside when the undo
    // budget asks for it (below).
    std::optional<QString> replaceWhole(const QString& text);
    // A whole-note change that does not come from the person's typing or a
    // run (another program's text, an opened or dropped file, New Text):
    // made as replaceAll, and recorded in the run history under `title`, as
    // a run's result is, so that Restore brings the old note back.
    std::optional<QString> replaceFromOutside(const QString& text, const QString& title);

    // ----- The person's edits

    // How the change of a person's edit is made.
    enum class Making {
        // On the cursor given, with its mending, as one undo step.
        Within,
        // By the toolkit's editor (a key it types, an input method's text),
        // whose own handling cannot run inside an undo step: the mending is
        // a step of its own after it.
        ByToolkit,
        // An undo or a redo, which brings back a state that needs no mending.
        Unmended,
    };
    // What a person's edit puts in place of the selection of the cursor it
    // is made on: asked once that cursor is known (editByPerson's `caret`
    // may plan the edit, as an action does, and asks again in the whole
    // document of a text that finished loading).
    using Puts = std::function<QString()>;
    // The one door of the edits the person makes in the view that shows the
    // note: typing, an input method, a paste, a cut or a delete, the line
    // actions, an undo or a redo. Puts in a replacement still under way (the
    // edit acts on the whole note, and is never lost under a part still to
    // come), then answers why the edit is refused (refusal(): the hold, a
    // preview) without making it; else `make` makes it on the cursor `caret`
    // gives. While a text loads, an edit on its first or last lines
    // (takesEditAt) is made there at once; one beside the lines still to
    // come puts the rest in first and asks `caret` again, in the whole
    // document. The note's lines are mended after it
    // (KeyEdits.h): a block that lost the format saying what its separator
    // stands for gets it back, and one the edit made too long is cut again.
    //
    // Every edit but an undo or a redo is weighed before it is made, by what
    // `puts` says it puts in place of the cursor's selection: one that would
    // make the note larger than largestText, and larger than it is, is
    // refused with oversizeChangeRefusal()'s reason, as the note's other
    // doors are, and never made: the note does not hold a refused text even
    // for a moment, nor do its undo and redo change (an edit made in the
    // document would end what was left to redo). One that cuts a note down
    // always goes in. While the bytes last weighed and the units put in since
    // (each at most three bytes) cannot pass the limit, nothing is read: a
    // key on a long note far from it costs no copy of the text. An undo or a
    // redo only brings back a text the note held; it is not weighed, and
    // `puts` is not asked.
    //
    // The mending puts in no text, and taking text out never makes the note
    // larger (a separator left with another's format gets its own back), so
    // an edit that puts its text in the selection's place and does nothing
    // else is weighed exactly: a typed character, a tab, a line break (the
    // note's own), a line separator, a paste, bold and italic marks, an
    // indent, an input method's text (with the range it replaces, where
    // `caret` selects that too). One that puts nothing (a key that deletes,
    // a cut) is neither weighed nor refused. An input method's text that
    // replaces a range of its own apart from the selection is weighed as if
    // that range stayed: near the limit it is refused although it would have
    // fitted by up to that range's bytes, the one edit refused that would
    // have fitted.
    std::optional<QString> editByPerson(const std::function<QTextCursor()>& caret,
                                        const std::function<void(QTextCursor&)>& make, const Puts& puts,
                                        Making making = Making::Within);

    // ----- Undo, and replacements made in slices

    // The undo history and the budget of its whole-text replacements.
    //
    // The steps of whole-text replacements hold texts: a document put aside
    // for an undo holds the whole note it had (DocumentStep), and the
    // document shown holds whatever replacements made in it took out and put
    // in, undone or not, for as long as it lives (its buffer only grows while
    // its history is on). Those are counted, in UTF-16 units, against
    // wholeTextUndoBudget (heldForUndo()); typing is not. A replacement that
    // would take the history past the budget first gives back the oldest
    // steps, a document at a time, until its own step fits or only the
    // document shown is left; then it makes its own step whatever its size:
    // the command a person ran last can always be undone, and then redone,
    // and every step that fits beside it stays.
    //
    // The documents an undo reaches form a chain, each reached by the first
    // step of the next one. The oldest goes whole: its memory is given back,
    // and the step that led to it does nothing from then on, so that the
    // undo stops there (isUndoAvailable()). A document's own history cannot
    // be shortened from its oldest end, so the steps made in one document
    // are given back together, with it: a replacement is made in the
    // document shown only while what that document holds of them stays
    // within wholeTextUndoBudget / kInPlaceShares, and is built aside
    // otherwise (as a long one is), which puts the document shown aside
    // whole, to be given back alone later. So a step given back before its
    // turn is one of a few small ones made in the document of the step
    // whose turn it was. Besides the note itself, the history holds about
    // the budget at most, and the last command's step on top of it: up to
    // the whole note as it was before the command, which for a note near
    // its size limit is a second note's worth of memory.
    static constexpr qsizetype kWholeTextUndoBudget = qsizetype(24) << 20;
    static constexpr qsizetype kSlicedFrom = qsizetype(1) << 20;
    static constexpr qsizetype kSliceUnits = qsizetype(1) << 19;
    static constexpr qsizetype kBuiltFrom = qsizetype(1) << 20;
    qsizetype slicedFrom = kSlicedFrom;
    qsizetype sliceUnits = kSliceUnits;
    qsizetype builtFrom = kBuiltFrom;
    qsizetype wholeTextUndoBudget = kWholeTextUndoBudget;
    static constexpr qsizetype kInPlaceShares = 8;
    // A replacement is being made in slices, or built aside, and is not all
    // in yet.
    bool isReplacing() const { return pending_.has_value(); }
    // Makes what is left of the replacement under way now, for a caller
    // that reads or edits the note (an undo, a key).
    void finishReplacement() const;
    // Lets go of every undo and redo step, and of the texts they held.
    void clearUndoHistory();
    // Whether an undo would take a step back now, as the Edit menu, the
    // context menu and the key offer it: a replacement under way is a step
    // already (the undo makes the rest first). Whether a redo would go a
    // step forward: not while a replacement is under way, which cuts what
    // was left to redo.
    bool isUndoAvailable() const;
    bool isRedoAvailable() const;
    // Why an undo goes no further, where that is because the earlier steps
    // were given back past wholeTextUndoBudget: words for the person that
    // say so and give the budget. Nothing while an undo is offered, and
    // nothing where no step before was given back (the history starts
    // there), so that the words are said only where they are true.
    std::optional<QString> undoGivenBack() const;
    // What the undo history holds of whole-text replacements, in UTF-16
    // units: the documents aside, whole, and what each document's buffer
    // holds of the replacements made in it.
    qsizetype heldForUndo() const;
    // Tells the copy of the note that follows the document of `lines`, if
    // one does, that the change under way puts `length` units of `text`
    // from `from` in at `position` as they are (NoteMirror::expectInsertion);
    // an empty length: that no change under way is known.
    void expectInsertion(const NoteLines& lines, int position, const QString& text, qsizetype from,
                         qsizetype length);

    // ----- Where the note is shown

    // Where the view that shows the note shows it now, set by that view:
    // asked as a replacement goes in, so that its undo shows the note there
    // again. Unset, or answering nothing, nothing is asked.
    std::function<std::optional<ShownPlace>()> placeShown;
    // Where the document that documentReplaced() put in place is to be
    // shown, asked there: for one an undo or a redo brought back, where it
    // was shown when it was left; for a result built aside, the place the
    // note was shown at, moved across the change. Nothing for a loaded text,
    // which is the one shown before.
    const std::optional<ShownPlace>& placeToShow() const { return placeToShow_; }
    // Where the note was shown before the replacement that the undo just
    // made took back, once, for the view that made the undo to show it
    // there; nothing after any other undo or change.
    std::optional<ShownPlace> takePlaceUndone();

signals:
    // The text changed: typing, an edit, an undo or a redo, a replacement
    // (each slice) or a load.
    void changed();
    // A replacement is to be made in slices (isReplacing() from now on).
    void replacementStarted();
    // A replacement made in slices is all in.
    void replacementMade();
    // The hold began or ended.
    void heldChanged(bool held);
    // A text began or ended loading.
    void loadingChanged();
    // Another document is about to take the note's place (a long text has
    // loaded): whoever shows the note notes its place in the text now, with
    // lines() still those of the document shown.
    void aboutToReplaceDocument();
    // document() is another one now; the one before is let go after this.
    void documentReplaced();
    // An edit in code asks for the caret at document position `position`.
    void caretPlaced(int position);

private:
    friend class DocumentStep;
    friend class PlaceStep;

    // One of the note's documents, as it is put in place or aside: with its
    // layout, lines and mirror, the text it was left with when that was
    // known, where it was shown then, and what its buffer holds of the
    // whole-text replacements made in it (replacedInDocument_).
    struct Document {
        QTextDocument* document = nullptr;
        ScrivloomLayoutManager* layout = nullptr;
        NoteLines lines{nullptr};
        NoteMirror* mirror = nullptr;
        std::optional<QString> text;
        std::optional<ShownPlace> place;
        qsizetype replaced = 0;
    };

    // Makes the next slice of the replacement under way numbered `number`,
    // and asks for the one after it.
    void replaceNextSlice(unsigned long long number);
    void endReplacement();
    // Makes room in the undo history for the step of a replacement of
    // `replaced` units, to be built aside when `builtAside`: past the budget,
    // the oldest steps are given back until it fits. Whether it is to be
    // built aside (else it is counted as made in the document shown).
    bool makeRoomFor(qsizetype replaced, bool builtAside);
    // Why the note, whose text is `current`, may not have `removed` (a part
    // of it, or all) replaced by `added`: it would pass largestText, and grow.
    std::optional<QString> oversizeRefusal(QStringView current, QStringView removed, QStringView added) const;
    // Whether the note surely stays within largestText with `moreUnits` put
    // in: from its bytes last weighed and the units put in since, else from
    // its length, each unit at most three bytes. A key on a long note is then
    // not weighed by reading the whole text, which would cost every key a
    // copy and a count of it.
    bool surelyFits(qsizetype moreUnits) const;
    // Why the person's edit that puts `puts` in place of the selection of
    // `cursor` is refused before it is made; nothing: it may be made.
    std::optional<QString> weighBefore(const QTextCursor& cursor, QStringView puts);
    // Counts the note's bytes now, as the bytes last weighed.
    std::uint64_t weigh();
    // The edits of replaceWhole and replaceChanged, once the hold let them.
    void replaceWholeText(const QString& text);
    void replaceChangedText(const QString& current, const QString& text);
    // Has a worker build the document of `text`, which replaces `current`
    // where `span` says, to take the place of the shown one.
    void buildResult(const QString& current, const QString& text, const ChangedSpan& span);
    // Puts the built result in place (waiting for the worker if need be),
    // with the steps between it and the document it leaves.
    void takeBuiltResult();
    // Puts `next` in place of the document shown, which goes aside with its
    // text `leftText` when known: `place` is where to show `next`.
    void putInPlace(Document next, std::optional<QString> leftText, std::optional<ShownPlace> place);
    // Makes `next` the note's document, its revisions counted anew.
    void adopt(const Document& next);
    // What a document built here gets from the shown one.
    DocumentBuild::Settings buildSettings(const QString& lineBreak, bool mirrored) const;
    // The steps of NoteSteps.h call these.
    void stepMade(DocumentStep* step);
    void stepLetGo(const DocumentStep* step);
    // Puts the document `to`, kept aside, in place: an undo (or a redo) of
    // the step that leads there. Nothing while the step of the other side
    // is taken across.
    void stepAcross(QTextDocument* to, bool undo);
    void placeUndone(const ShownPlace& place);
    // Lets go of each document aside that no step reaches from the one in
    // place, in a later turn of the main queue.
    void letGoOfUnreached();
    // Lets go of `documents`, put aside no more, in a later turn of the main
    // queue.
    void letGo(const std::vector<QTextDocument*>& documents);
    // The step back that is the first of `from`'s history, if it has one:
    // cut once the document it led to was given back.
    DocumentStep* stepBack(const QTextDocument* from) const;
    // The document aside that the step back of `newer` leads to.
    const Document* olderAside(const QTextDocument* newer) const;
    // What the undo history holds of whole-text replacements that an undo
    // reaches from the document shown: what its buffer holds, and each
    // document before it, whole. The documents left to redo are not
    // counted: the replacement about to be made cuts them.
    qsizetype heldBehind() const;
    // Gives back the oldest document an undo reaches, other than the one
    // shown, with every step made in it, and cuts the step that led to it.
    // False when there is none.
    bool giveBackOldest();
    // Has a worker build the whole document of the text loading, and takes
    // it in place of the first and last lines once it is built.
    void buildRest();
    void takeBuiltDocument();
    void endLoading();
    // Follows a change of the lines shown of a text still loading: the
    // person's edit, an undo or a redo (LoadingEdits::follow).
    void followLoadingEdit();
    // The note's own revision, whether or not a preview is shown.
    unsigned long long textRevision() const;
    // The mirror's text, on a worker: it becomes the known text if the note
    // is still at the same revision when it is back.
    void readyText();
    void readyTextSoon();
    // Follows each change of the document: the units put in, and the text
    // readied anew.
    void documentChanged(int position, int removed, int added);
    // `text` is the note's text at the revision it is at now: the known
    // text, which the copy that follows the document shares
    // (NoteMirror::share, `joinedFrom` the snapshot it was joined from).
    void know(const QString& text, const NoteSnapshot* joinedFrom = nullptr);

    QTextDocument* document_ = nullptr;
    ScrivloomLayoutManager* layout_ = nullptr;
    NoteLines lines_{nullptr};
    NoteMirror* mirror_ = nullptr;
    bool held_ = false;
    bool previewShown_ = false;
    // Counts the previews shown, so that each has a revision() of its own.
    unsigned previewsShown_ = 0;
    KnownText known_;
    // The note's bytes when a person's edit last weighed it (none since the
    // document was replaced), and the units put in since.
    std::optional<std::uint64_t> weighedBytes_;
    std::uint64_t unitsPutInSince_ = 0;
    // What the buffer of the document shown holds of the whole-text
    // replacements made in it, in UTF-16 units.
    qsizetype replacedInDocument_ = 0;

    // The replacement being made in slices or built aside; a slice or a
    // build asked for under another number belongs to one that is over.
    struct PendingReplacement {
        // The text the note becomes.
        QString text;
        unsigned long long number = 0;
        // Made in slices.
        std::unique_ptr<NoteReplacement> replacement;
        // A slice, or the built result, is going in.
        bool stepping = false;
        // Built aside: the build, the note's text before it, where the two
        // differ, and where the note was shown.
        std::unique_ptr<DocumentBuild> build;
        QString current;
        ChangedSpan span;
        std::optional<ShownPlace> place;
    };
    unsigned long long replacementsSliced_ = 0;
    std::optional<PendingReplacement> pending_;

    // The note's documents put aside, which steps of the undo history lead
    // back to (DocumentStep), and those steps.
    std::vector<Document> aside_;
    std::vector<DocumentStep*> steps_;
    // A step is being taken across to the other side.
    bool steppingAcross_ = false;
    std::optional<ShownPlace> placeToShow_;
    // Where an undo just made asks the note to be shown: in which document,
    // at which revision.
    struct PlaceUndone {
        ShownPlace place;
        const QTextDocument* document = nullptr;
        int revision = 0;
    };
    std::optional<PlaceUndone> placeUndone_;

    // A text that load() is still putting in.
    struct Loading {
        QString text;
        int lines = 0;
        std::function<void()> loaded;
        // The whole document, on its way from a worker; none for a text
        // whose first lines are the whole of it.
        std::unique_ptr<DocumentBuild> build;
        // The first lines or the whole document are going in.
        bool puttingIn = false;
        // The person's edits of the lines shown meanwhile; none for a text
        // whose first lines are the whole of it.
        std::optional<LoadingEdits> edits;
        // The person's undo or redo is being made.
        bool steppingHistory = false;
        // The first block of the last lines shown after the first ones (none:
        // only the first lines are shown), the offsets of the note between
        // the two (a line break one), and its lines there.
        QTextBlock lastLines;
        qsizetype between = 0;
        int linesBetween = 0;
    };
    // The texts of the first document of a text still loading: its first
    // lines and, after them, its last lines (empty where none are shown).
    QString firstLinesText() const;
    QString lastLinesText() const;
    // Where that document's last line starts: what is before it is the
    // note's text for sure.
    int lastLineStart() const;
    // Whether `length` offsets of the note from `start` are all in that
    // document as they are in the note: on its first lines, before their
    // last line where no last lines follow, or on its last lines.
    bool showsRange(qsizetype start, qsizetype length) const;
    std::unique_ptr<Loading> loading_;
};

}  // namespace scrivloom

#pragma once

#include <QPlainTextEdit>
#include <QPoint>
#include <QTextCursor>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Application/Editor/LineEdits.h"
#include "Application/Editor/NoteLines.h"
#include "Application/Editor/NoteSnapshot.h"

namespace scrivloom {

class DistantLayouts;
class DocumentBuild;
class NoteHighlighter;
class NoteMirror;
class NoteReplacement;
class ScrivloomLayoutManager;
class WideCaret;

// Receives the files dropped on the note.
class DragDelegate {
public:
    virtual ~DragDelegate() = default;
    // One dropped file, as a file URL.
    virtual void handleDrop(const QUrl& item) = 0;
};

// The mark drawn in place of `character` while invisible characters are
// shown: a middle dot for a space, a degree sign for a no-break space, a
// double arrow (U+21D2) for a tab and a return arrow (U+21B5) for a line
// break of any kind; a null character for one that is drawn as itself.
QChar invisibleCharacterMark(QChar character);

// The editing surface of the note: a plain-text editor (lines are laid out
// and highlighted only as they are shown, so long notes stay fast) with the
// note's line height, a wider caret in the accent colour, whole-text
// replacement, link detection and clicks, bold and italic marks, line indent
// and outdent from swipes or the keyboard, and file drops handed to a
// delegate. Every change it makes to the text goes through the editor's own
// editing path: it can be undone, and it is reported by textChanged like
// typing. Main thread only.
class NoteTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NoteTextView(QWidget* parent = nullptr);
    ~NoteTextView() override;

    // Receives dropped files; not owned. Without one nothing can be dropped.
    DragDelegate* dragDelegate = nullptr;
    // Called before a swipe or shortcut indents (positive) or outdents
    // (negative) a line, and after one changed the text.
    std::function<void()> swipePositive;
    std::function<void()> swipeNegative;
    std::function<void()> shouldMarkDirty;

    // The whole text. Line breaks are those of the text last put in whole
    // when it used one kind throughout ("\r\n" or "\r"), else "\n".
    // A long note (kTextReadyLength units or more) is taken out on a worker
    // once it is whole and again kTextReadyDelay seconds after its edits
    // pause, so that a command started then finds it taken instead of
    // holding the window for the copy.
    QString string() const;
    static constexpr qsizetype kTextReadyLength = qsizetype(1) << 20;
    static constexpr double kTextReadyDelay = 1.0;
    // Whether string() answers now without taking the text out (for tests
    // and benchmarks).
    bool holdsText() const { return !note_ && !loading_ && (pending_ || knownRevision_ == revision()); }
    // The text of a range of offsets in the note, with the same line breaks.
    QString textIn(qsizetype start, qsizetype length) const;

    // Replaces the whole text with `text` as one undoable edit. The undo
    // history holds the texts that such replacements took out and put in
    // up to about wholeTextUndoBudget UTF-16 units: one that would take it
    // past the budget starts afresh instead, with no step to undo (the
    // history of commands keeps the earlier texts, to be restored from
    // there), and the memory of the earlier steps is given back. Typing is
    // not counted.
    void replaceAllText(const QString& text);
    static constexpr qsizetype kWholeTextUndoBudget = qsizetype(24) << 20;
    // Makes `text` the note as replaceAllText does, where `current` is the
    // text string() gives now: only the span where the two differ
    // (ChangedSpan.h) is replaced, so a result that changes a little of a
    // long note costs what it changes, and the caret and the scroll position
    // stay with the text around the change. One undoable edit, counted
    // against the same budget. A text whose line breaks are of another kind
    // than the note's own is put in whole.
    //
    // A replacement of slicedFrom units or more (what is taken out and put
    // in) would hold the window for as long as the document takes it in:
    // it is made in slices of about sliceUnits, one per turn of the event
    // loop (NoteReplacement.h), with the same text, caret and single undo
    // step in the end (isReplacing() meanwhile). It counts as made from the
    // call on: string(), noteString(), noteSnapshot() and revision() answer
    // as they will once it is made, and whatever else reads or edits the
    // note before then (textIn(), a key, a click, an undo, a preview) gets
    // the rest made at once first.
    void replaceChangedText(const QString& current, const QString& text);
    static constexpr qsizetype kSlicedFrom = qsizetype(1) << 20;
    static constexpr qsizetype kSliceUnits = qsizetype(1) << 19;
    qsizetype slicedFrom = kSlicedFrom;
    qsizetype sliceUnits = kSliceUnits;
    qsizetype wholeTextUndoBudget = kWholeTextUndoBudget;
    // A replacement is being made in slices and is not all in yet.
    bool isReplacing() const { return pending_.has_value(); }
    // Lets go of every undo and redo step, and of the texts they held.
    void clearUndoHistory();

    // Fills the empty note with `text`, as no step of the undo history: a
    // text longer than kFirstLoadLength has its first lines (more than a
    // screen holds) put in at once, so that the first screen is drawn at
    // once, while a worker builds the whole document (DocumentBuild.h),
    // which the view then shows in their place, with the caret and the
    // scroll position where they were. `loaded` runs once the whole text is
    // in: at once for a shorter text. The text is then the known text of
    // the note (string() gives it, shared, without taking it out of the
    // document). The view is read-only meanwhile, so that nothing but
    // finishLoading() edits a note that is not whole (see setEditable).
    void loadText(const QString& text, std::function<void()> loaded);
    static constexpr qsizetype kFirstLoadLength = qsizetype(1) << 16;
    // Shows the whole of a text still loading at once, waiting for the
    // worker if need be (`loaded` runs); nothing when none is. Whoever needs
    // the whole note calls it first, and so does whatever the person does to
    // the note (a key, an input method, a click, a drop, the view's menu,
    // Cut, Paste, Select All), so that it acts on the whole note and is
    // never lost. Called while the first lines or the whole document go in
    // (by whoever that wakes) it does nothing: the caller meets the note as
    // far as it is in.
    void finishLoading();
    // Puts in whatever the note still has to take in, a loading text or a
    // replacement made in slices, so the caller meets the whole note.
    void finishPuttingIn();
    bool isLoading() const { return loading_ != nullptr; }
    // Whether the person may edit the text: not while a command runs or a
    // preview is shown. While a text loads the view is read-only whatever
    // this says; what it says holds once the text is whole. Read-only, the
    // text can still be selected, by the mouse and the keys, and copied.
    void setEditable(bool editable);
    // Whether an edit the person asks for goes in: as setEditable said,
    // also while a text loads, as the edit puts the rest in first.
    bool isEditable() const { return loading_ ? editable_ : !isReadOnly(); }
    // The lines the note has (NoteLines::lineCount), or, while a text is
    // loading, the lines it will have once it is whole.
    int lineCountWhenLoaded() const;

    // Shows `text` in place of the note, in a document of its own with its
    // own lines and highlighting, which keeps no undo history; another call
    // shows the next text in a fresh one. A long text comes in as loadText
    // puts a note in: from its first screen on, the whole once a worker has
    // built it (isLoading() meanwhile); another preview or endPreview()
    // drops what has not come in yet. The note's document is only put
    // aside: its text, undo and redo history, modified state, caret and
    // scroll position stay as they are until endPreview() shows it again.
    // Meanwhile document(), lines(), highlighter() and every edit are the
    // preview's.
    void showPreview(const QString& text);
    // Shows the note's document again with its caret and scroll position,
    // and drops the preview's; nothing when no preview is shown.
    void endPreview();
    bool isPreviewing() const { return note_.has_value(); }
    // A number that moves on with every change of the note's text (typing,
    // an edit in code, an undo or a redo, a replacement) and with nothing
    // else, such as drawing, highlighting or a preview shown and ended: the
    // number seen before means the note holds the text it held then, so a
    // command that ran on that text may put its result in. While a preview
    // is shown, string() gives the preview's text, and the number is one of
    // that preview's that the note never has.
    unsigned long long revision() const;
    // The note's whole text as string() gives it, also while a preview is
    // shown in its place.
    QString noteString() const;
    // The same text, taken without copying it (NoteSnapshot.h): for a save,
    // which reads it on another thread.
    NoteSnapshot noteSnapshot() const;
    // The note's own line break, which string() puts after a line made without
    // another.
    const QString& lineBreak() const { return lines_.lineBreak(); }
    // Turns every address the link detector finds into a link, until
    // removeDetectedLinks.
    void detectLinks();
    void removeDetectedLinks();
    // Puts the caret at the start of line `line` (from 1) and scrolls it into
    // view: the start of the text for 0 or less, the start of the last line
    // for a number beyond it (a final line break opens no further line).
    void moveCaretToLine(qsizetype line);

    // Wraps the selection in "**" / "_"; with nothing selected inserts the
    // pair with the caret between.
    void boldText();
    void italicText();
    // Links are made by the rules and the detector, not by hand.
    void linkText() {}

    // Indents or outdents the line that holds the document position
    // `position` (LineEdits.h). These and bold and italic do nothing but
    // refuse, as a typed key does, while the view takes no edit.
    void indentLine(qsizetype position, IndentStyle style);
    void outdentLine(qsizetype position);

    // Soft wrap at the view's width, or one line per paragraph with a
    // horizontal scroll bar.
    void setWrapsText(bool wraps);
    bool wrapsText() const;

    // Shows spaces, tabs and line breaks as the marks of
    // invisibleCharacterMark, in the quiet colour of the line numbers. Read
    // from settings::showsInvisibleCharacters() each time the view is drawn.
    bool showsInvisibleCharacters() const;

    // The font and colours of Styles, applied again (after a change of the
    // base size or the theme), with tab stops kTabWidth spaces of the font
    // apart, and every line highlighted anew.
    void applyStyles();

    // The link under `point` (viewport coordinates), if any.
    std::optional<QString> linkAt(const QPoint& point);
    // The character under `point` (viewport coordinates): the inset and
    // scrolling are taken into account, and a point right of a character's
    // middle still counts as that character.
    int characterIndexAt(const QPoint& point) const;

    NoteHighlighter& highlighter() { return *highlighter_; }
    // The note's lines over the document's blocks; every edit of the text in
    // code goes through its insert().
    NoteLines& lines() { return lines_; }
    // Tells the copy of the note that follows the document of `lines`, if
    // one does, that the change under way puts `text` in at `position` as
    // it is (NoteMirror::expectInsertion); an empty text: that no change
    // under way is known.
    void expectInsertion(const NoteLines& lines, int position, QStringView text);
    const NoteLines& lines() const { return lines_; }
    ScrivloomLayoutManager& layoutManager() { return *layout_; }

    // The keyboard actions of the view, for the menus: bold, italic, indent
    // (spaces, bulleted item, dashed item) and outdent the caret's line.
    QList<QAction*> editingActions() const { return editingActions_; }

signals:
    // A replacement made in slices is all in.
    void replacementMade();
    // The view shows another document (a preview's, or the note's again):
    // whatever follows the changes of the document must follow this one.
    void documentReplaced();
    // A key that would have changed the text (typing, deleting, pasting,
    // undoing) or an editing action (bold, indent, …) came while the view
    // is read-only, and did nothing.
    void editRefused();

public slots:
    // As with their keys, what is typed after an undo or a redo is an undo
    // step of its own.
    void undo();
    void redo();
    // Those of the text edit, on the whole note.
    void cut();
    void selectAll();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab types a tab here, also while the view is read-only, where it is
    // refused like any other typing instead of taking the keyboard away.
    bool focusNextPrevChild(bool next) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The gutter sits in the view's margin and follows its lines.
    friend class LineNumbersRulerView;

    // `edit` and `caret` in offsets of the note.
    void applyEdit(const TextEdit& edit, std::optional<qsizetype> caret = std::nullopt);
    // Makes the next typing an undo step of its own instead of a part of the
    // typing before: after a click in the text and after an undo or redo.
    void endTypingRun();
    void wrapSelection(QStringView marker);
    // The note's offset of the start and the text of the line that holds
    // the document position `position`.
    std::pair<qsizetype, QString> lineAt(qsizetype position) const;
    void swipe(const QPoint& point, qreal horizontalDelta, Qt::KeyboardModifiers modifiers);
    void addEditingAction(const QString& title, const QKeySequence& shortcut, std::function<void()> run);
    // The marks of the invisible characters of the blocks from `first` to
    // `last` that fall in `area`.
    void drawInvisibleCharacters(const QRect& area, const QTextBlock& first, const QTextBlock& last);
    // Has the platform ready the handling of keys (KeyInputReadiness.h)
    // once the note takes typing and has the focus, so that the first key
    // typed costs what the others cost; tried again after each frame until
    // it is done.
    void readyKeyInput();
    // Before a deleting key: with the caret beside a silent separator, moves
    // it across, so that the key deletes the character beyond it rather than
    // the separator alone.
    void stepOverSilentSeparator(QKeyEvent* event);
    // Whether a key deletes text.
    static bool isDeletion(const QKeyEvent* event);
    // Whether a key asks to change the text (typing, deleting, pasting,
    // undoing), as opposed to moving, selecting or copying, which a
    // read-only view still does.
    static bool asksToEdit(const QKeyEvent* event);
    // Whether an edit of the caret's selection that adds up to `added`
    // units (or `deletes`) may need mending after it: it removes a selection
    // that loses a block's format, or it may leave a block longer than an
    // edit may make it.
    bool mayNeedMending(const QTextCursor& caret, qsizetype added, bool deletes) const;
    // Typing, Backspace, Delete and Cut made here, with their mending, as
    // one undo step: the document undoes a step only as far back as its edit
    // block began, and the widget's own handling of a key cannot run inside
    // one (it lays out the caret's block before the document has). Whether
    // the key was one of those.
    bool editAndMend(QKeyEvent* event);
    // Makes `edit` on the caret's selection, with the mending of
    // editAndMend, as one undo step, and leaves the caret where it ends.
    void editSelectionAndMend(const std::function<void(QTextCursor&)>& edit);
    // Whether the view takes no edit now (a run, a preview): says so as a
    // refused key does.
    bool refusesEdit();
    // After an edit of any other kind, as an undo step of its own: puts back
    // the format that removing a selection from `selectionStart` lost (see
    // NoteLines::formatLostByRemoving), and cuts the caret's block again
    // when the edit made it too long.
    void mendAfterEdit(const std::optional<QTextBlockFormat>& lost, int selectionStart);
    QTextBlock lastVisibleBlock() const;
    // Draws what the layout of the document `shown` tells an edit changed.
    void followLayout(QTextDocument* shown);
    // Draws anew what is in view from the top of `block` down, and the
    // gutter beside it: the lines an edit moved (ScrivloomLayoutManager).
    void repaintLinesFrom(const QTextBlock& block);
    // Draws anew what an edit from `position` changed in `block`
    // (ChangedArea.h), and the gutter beside it.
    void repaintChange(const QTextBlock& block, int position);
    // Draws anew `area` of the viewport and the gutter beside it.
    void repaintArea(const QRegion& area);
    void keepShapesOfVisibleBlocks(const QTextBlock& first, const QTextBlock& last);
    // Puts `shown` in the view with the font and tab stops in force.
    void showDocument(QTextDocument* shown);
    // Makes the next slice of the replacement under way numbered `number`,
    // and asks for the one after it.
    void replaceNextSlice(unsigned long long number);
    void endReplacement();
    // Makes what is left of the replacement under way now, for a caller
    // that reads or edits the note.
    void finishReplacement() const;
    // `text` is the note's text at the revision it has now (not while a
    // preview is shown).
    void knowText(const QString& text) const;
    // Whether the document positions `from` to `to` take in the whole text
    // shown, which string() gives without joining its blocks.
    bool coversWholeText(int from, int to) const;
    // After an edit of a long note: takes its text out on a worker once
    // kTextReadyDelay passes with no further edit (readyText).
    void readyTextSoon();
    // Takes the note's text out on a worker from the mirror; it becomes the
    // known text if the note is still at the same revision when it is back.
    void readyText();
    // Puts the first lines of `text` (about kFirstLoadLength units) in at
    // `cursor`; how many units that took.
    static qsizetype putFirstLines(NoteLines& lines, QTextCursor& cursor, QStringView text);
    // Has a worker build the whole document of the text loading.
    void buildRest();
    // Shows the built document of the text loading in place of its first
    // lines, and ends the load.
    void showBuiltDocument();
    // The text loading is all in: the note knows it, and `loaded` runs.
    void endLoading();
    // Scrolls block `number` to the top, `row` of its rows scrolled past.
    void showTopBlock(int number, int row, int horizontalScroll);
    // Read-only, or taking edits, as the load and setEditable say.
    void showEditable();

    // Blocks at least this long keep their shaped text while they are shown.
    static constexpr int kShapesKeptFromLength = 256;

    ScrivloomLayoutManager* layout_ = nullptr;
    NoteHighlighter* highlighter_ = nullptr;
    // Lets go of the layouts of lines far from view, in whichever document
    // is shown.
    DistantLayouts* distantLayouts_ = nullptr;
    NoteLines lines_{nullptr};
    // Follows the note's document, which stays the same object while
    // previews come and go.
    NoteMirror* mirror_ = nullptr;
    QList<QAction*> editingActions_;
    WideCaret* caret_ = nullptr;
    bool keyInputReady_ = false;
    bool showsInvisibleCharacters_ = false;
    // A press inside the selection waits to see whether it becomes a drag.
    std::optional<QPoint> pressInSelection_;
    bool dragStarted_ = false;
    // The numbers of the blocks whose layouts keep their shapes.
    std::vector<int> blocksKeepingShapes_;
    // Counts the documents shown in turn, so that each preview has a
    // revision() of its own.
    unsigned documentsShown_ = 0;
    // What the undo history holds of whole-text replacements, in UTF-16 units.
    qsizetype wholeTextUndoHeld_ = 0;
    // Moves on after each replacement made in slices, whose revision() was
    // given out before the document reached it; the document's revision
    // counts from where it stood then.
    unsigned revisionEpoch_ = 0;
    int epochStart_ = 0;

    // The replacement being made in slices; a slice asked for under another
    // number belongs to one that is over.
    struct PendingReplacement {
        std::unique_ptr<NoteReplacement> replacement;
        unsigned long long number = 0;
        // A slice is going in.
        bool stepping = false;
    };
    unsigned long long replacementsSliced_ = 0;
    std::optional<PendingReplacement> pending_;
    // The note's text at the revision knownRevision_, kept while the note
    // stays at that revision: shared with whoever took it, it costs nothing
    // more, and a long note is taken out of the document once.
    mutable QString knownText_;
    mutable std::optional<unsigned long long> knownRevision_;
    // Moves on with every edit: a readying asked for before the last edit
    // does nothing.
    unsigned long long textReadyGeneration_ = 0;

    // A text that loadText (or showPreview) is still putting in.
    struct Loading {
        QString text;
        int lines = 0;
        std::function<void()> loaded;
        // The whole document, on its way from a worker; none for a text
        // whose first lines are the whole of it.
        std::unique_ptr<DocumentBuild> build;
        // The first lines or the whole document are going in.
        bool puttingIn = false;
    };
    std::unique_ptr<Loading> loading_;
    // What setEditable said last.
    bool editable_ = true;

    // The note's document and what goes with it while a preview is shown.
    struct PutAside {
        QTextDocument* document = nullptr;
        ScrivloomLayoutManager* layout = nullptr;
        NoteHighlighter* highlighter = nullptr;
        NoteLines lines{nullptr};
        QTextCursor cursor;
        // The first block in view, and how many of its rows are scrolled past.
        int topBlock = 0;
        int topRow = 0;
        int horizontalScroll = 0;
    };
    std::optional<PutAside> note_;
};

}  // namespace scrivloom

#pragma once

#include <QPlainTextEdit>
#include <functional>
#include <memory>
#include <optional>

#include "Application/Editor/FileDrops.h"
#include "Application/Editor/KeptShapes.h"
#include "Application/Editor/LineActions.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/NotePreview.h"

namespace scrivloom {

class DistantLayouts;
class LineRepaints;
class NoteHighlighter;
class PointerActions;
class ScrivloomLayoutManager;
class TypedKeys;
class WideCaret;
class WidthCatchUp;

// The editing surface of the note: a plain-text editor that shows the
// note's document (Note.h), which owns the text, with the note's line
// height (lines are laid out and highlighted only as they are shown, so long
// notes stay fast), a wider caret in the accent colour, link detection and
// clicks, bold and italic marks, line indent and outdent (LineActions.h),
// file drops handed to a delegate, and an earlier text shown in
// the note's place (a preview). A long replacement that the note makes in
// slices or builds aside is shown once, when it is all in, with the caret in
// view: until then the view keeps showing the note as it was; its undo shows
// the note where it was shown before it. Every edit the person makes here
// goes through its one entry into the note (editByPerson): it can be
// undone, and it is reported by Note::changed. Main thread only.
class NoteTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    // Shows `note`, which outlives the view.
    explicit NoteTextView(Note& note, QWidget* parent = nullptr);
    // Shows a note of its own (a sheet's text, tests).
    explicit NoteTextView(QWidget* parent = nullptr);
    ~NoteTextView() override;

    // Receives dropped files; not owned. Without one nothing can be dropped.
    DragDelegate* dragDelegate = nullptr;
    // Called before a swipe or shortcut indents (positive) or outdents
    // (negative) a line, and after one changed the text.
    std::function<void()> swipePositive;
    std::function<void()> swipeNegative;
    std::function<void()> shouldMarkDirty;

    // The note shown, also while a preview is shown in its place.
    Note& note() const { return *note_; }
    // The text of a range of offsets in the text shown (the note's, or a
    // preview's), with the same line breaks.
    QString textIn(qsizetype start, qsizetype length) const {
        return preview_ ? preview_->textIn(start, length) : note_->textIn(start, length);
    }
    // A text is still coming in: the note's, or a preview's.
    bool isLoading() const { return preview_ ? preview_->isLoading() : note_->isLoading(); }
    // The lines the text shown has, or will have once it is whole.
    int lineCountWhenLoaded() const {
        return preview_ ? preview_->lineCount() : note_->lineCountWhenLoaded();
    }
    bool isReplacing() const { return note_->isReplacing(); }
    // The offset in the text shown of a position in its document, the
    // position of an offset, and the number of the line that holds a block,
    // from 1: while a long note loads, the note's, its lines still to come
    // counted (Note::offsetOf, positionOf, lineNumberOf).
    qsizetype offsetOf(int position) const {
        return preview_ ? lines().offsetOf(position) : note_->offsetOf(position);
    }
    int positionOf(qsizetype offset) const {
        return preview_ ? lines().positionOf(offset) : note_->positionOf(offset);
    }
    int lineNumberOf(const QTextBlock& block) const {
        return preview_ ? lines().lineNumber(block) : note_->lineNumberOf(block);
    }
    // Whether the selection takes in lines of a long note still to come,
    // which the view then puts in (Note::spansLinesToCome).
    bool selectsLinesToCome() const;

    // Whether the person may edit the text: not while a command runs or a
    // preview is shown. While a preview's text loads the view is read-only
    // whatever this says; what it says holds once the text is whole.
    // Read-only, the text can still be selected, by the mouse and the keys,
    // and copied.
    void setEditable(bool editable) {
        editable_ = editable;
        showEditable();
    }
    // Whether an edit the person asks for goes in: as setEditable said,
    // also while a text loads, as the edit puts the rest in first.
    bool isEditable() const { return isLoading() ? editable_ : !isReadOnly(); }

    // Shows `text` in place of the note (NotePreview.h: a document of its
    // own, from its first screen on, isLoading() until it is whole); another
    // call shows the next text, and endPreview() the note's document again,
    // with its history, caret and scroll as they were. Meanwhile document(),
    // lines() and highlighter() are the preview's, and the note refuses
    // changes (Note::refusal).
    void showPreview(const QString& text);
    // Shows the note's document again with its caret and scroll position,
    // and drops the preview's; nothing when no preview is shown.
    void endPreview();
    bool isPreviewing() const { return preview_ != nullptr; }
    // Turns every address the link detector finds into a link, until
    // removeDetectedLinks.
    void detectLinks();
    void removeDetectedLinks();
    // Puts the caret at the start of line `line` (from 1) and scrolls it into
    // view: the start of the text for 0 or less, the start of the last line
    // for a number beyond it (a final line break opens no further line).
    void moveCaretToLine(qsizetype line);

    // Bold and italic marks, indenting and outdenting a line (LineActions.h).
    LineActions& lineActions() const { return *lineActions_; }

    // The person's edits: the view's one door into the note
    // (Note::editByPerson), through which every edit the person makes here
    // goes (typing, an input method, paste, cut, delete, undo, redo, the line
    // actions, the menu's items). Refused with a sign (editRefused()) while
    // the view takes no edit (setEditable) or the note refuses one (the hold,
    // a preview, an edit that would make the note too large, weighed by what
    // `puts` says it puts in before it is made); a refused edit leaves the
    // caret and the selection as they were. Answers whether it was made.
    bool editByPerson(const std::function<QTextCursor()>& caret,
                      const std::function<void(QTextCursor&)>& make, const Note::Puts& puts,
                      Note::Making making = Note::Making::Within);
    // The same on the caret's selection (on `at`'s, when given, which
    // becomes the caret): the caret ends where the edit ends, in view.
    bool editAtCaret(const std::function<void(QTextCursor&)>& make, const Note::Puts& puts,
                     const std::optional<QTextCursor>& at = std::nullopt);

    // The items of the view's context menu (a null: a separator): the
    // application's editing actions, when its owner gives them; unset, the
    // view's own (undo, redo, cut, copy, paste, delete, select all,
    // NoteContextMenu.h). Either way each edits through the slots below.
    std::function<QList<QAction*>()> menuItems;

    // Soft wrap at the view's width, or one line per paragraph with a
    // horizontal scroll bar. Lays out at once only the lines near the view
    // (and the caret's), the rest in later turns (WidthCatchUp); the
    // caret's line, if it was in view, stays in view.
    void setWrapsText(bool wraps);
    bool wrapsText() const { return lineWrapMode() == QPlainTextEdit::WidgetWidth; }

    // Shows spaces, tabs and line breaks as their marks (InvisibleCharacters.h)
    // in the quiet colour of the line numbers. Read from
    // settings::showsInvisibleCharacters() each time the view is drawn.
    bool showsInvisibleCharacters() const { return showsInvisibleCharacters_; }

    // The font and colours of Styles, applied again (after a change of the
    // base size or the theme), with tab stops kTabWidth spaces of the font
    // apart, and every line highlighted anew.
    void applyStyles();

    NoteHighlighter& highlighter() { return *highlighter_; }
    // The lines of the document shown: the note's, or a preview's.
    NoteLines& lines() const { return preview_ ? preview_->lines() : note_->lines(); }
    ScrivloomLayoutManager& layoutManager() const;

signals:
    // The view shows another document (a preview's, or the note's again):
    // whatever follows the changes of the document must follow this one.
    void documentReplaced();
    // An edit the person asked for (typing, deleting, pasting, undoing, an
    // editing action such as bold or indent, a menu item) was refused
    // (editByPerson), and did nothing. `why` is the reason to show for a
    // refusal of that edit alone (it would make the note too large); empty
    // where the view's state says it already (read-only, a hold, a preview).
    void editRefused(const QString& why);
    // The person asked for an undo, and there was nothing left to undo
    // because the note had given back the earlier steps
    // (Note::undoGivenBack, whose words `why` is). Nothing changed.
    void undoGivenBack(const QString& why);

public slots:
    // As with their keys, what is typed after an undo or a redo is an undo
    // step of its own.
    void undo();
    void redo();
    // Those of the text edit, on the whole note; cut and delete leave what
    // remains of the selection's first line with its own line break.
    void cut();
    void deleteSelection();
    void selectAll();

protected:
    void paintEvent(QPaintEvent* event) override;
    // A new width lays out at once only the lines near the view (and the
    // caret's), the rest in later turns (WidthCatchUp); the caret's line, if
    // it was in view, stays in view.
    void resizeEvent(QResizeEvent* event) override;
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
    // The gutter sits in the view's margin and follows its lines, and so do
    // the repaints of what an edit changed; a drag takes the selection.
    friend class LineNumbersRulerView;
    friend class LineRepaints;
    friend class PointerActions;

    // Makes the next typing an undo step of its own instead of a part of the
    // typing before: after a click in the text and after an undo or redo.
    void endTypingRun();
    // After an undo or a redo: ends the typing run, and shows the note where
    // an undo of a replacement says it was shown (Note::takePlaceUndone).
    void endUndoOrRedo();
    // The marks of the invisible characters of the blocks from `first` to
    // `last` that fall in `area`.
    void drawInvisibleCharacters(const QRect& area, const QTextBlock& first, const QTextBlock& last);
    // Has the platform ready the handling of keys (KeyInputReadiness.h)
    // once the note takes typing and has the focus, so that the first key
    // typed costs what the others cost; tried again after each frame until
    // it is done.
    void readyKeyInput();
    QTextBlock lastVisibleBlock() const;
    // The wrapping the view lays its lines out with.
    QTextOption::WrapMode wrapMode() const;
    // Has the lines near the view and the caret's let go of what they laid
    // out at another width or wrapping (ScrivloomLayoutManager::
    // dropLinesAtOtherWidth).
    void dropLinesNearView();
    // Puts `shown`, highlighted by `highlighter`, in the view with the font
    // and tab stops in force.
    void showDocument(QTextDocument* shown, NoteHighlighter* highlighter);
    // Follows the note: its hold, its loading and its documents.
    void followNote();
    // Where the view shows the text now, and showing it there again.
    ShownPlace shownPlace() const;
    void showPlace(const ShownPlace& place);
    // Shows the whole document of the preview still coming in.
    void showWholePreview();
    // Puts in whatever the note or the preview still has to take in, so
    // that what the person does acts on the whole text.
    void finishPuttingIn();
    // Read-only, or taking edits, as a preview's load and setEditable say.
    void showEditable();
    // Whether a key pressed while the note loads needs the rest of it: it
    // goes to the note's end where that is not shown yet, selects it all, or
    // edits beside the lines still to come (Note::takesEditAt).
    bool reachesRestOfNote(QKeyEvent* event) const;
    // The key's own handling, once the note is as far in as it needs.
    void pressKey(QKeyEvent* event);
    // Whether the place of the lines still to come of a long note loading is
    // in view: the person reached them.
    bool showsLinesToCome() const;
    // Puts the rest of the note in, keeping the place shown, when the view
    // shows where the lines still to come go (after a scroll).
    void putInLinesToComeShown();
    // Marks where the lines still to come go, between the first and the last
    // lines of a long note loading, when that is in `area`.
    void drawLinesToCome(const QRect& area);

    Note* note_ = nullptr;
    // The highlighter of the document shown.
    NoteHighlighter* highlighter_ = nullptr;
    // Lets go of the layouts of lines far from view, in whichever document
    // is shown.
    DistantLayouts* distantLayouts_ = nullptr;
    // Lays out at a new width the lines far from view, in later turns.
    WidthCatchUp* widthCatchUp_ = nullptr;
    // The note document's own, kept while a preview is shown.
    NoteHighlighter* noteHighlighter_ = nullptr;
    std::unique_ptr<NotePreview> preview_;
    // The note's place while its document is replaced (a long text loaded,
    // a long result built aside, an undo or a redo across one), and, for a
    // long text loaded, the offset its top block starts at: the lines that
    // came in between its first and last ones number its blocks anew.
    ShownPlace placeBeforeReplacing_;
    qsizetype topBeforeLoaded_ = 0;
    LineActions* lineActions_ = nullptr;
    std::unique_ptr<TypedKeys> typedKeys_;
    // The view shows the note as it was while a replacement goes in by
    // slices.
    bool keepsPicture_ = false;
    WideCaret* caret_ = nullptr;
    bool keyInputReady_ = false;
    bool showsInvisibleCharacters_ = false;
    std::unique_ptr<PointerActions> pointer_;
    LineRepaints* repaints_ = nullptr;
    KeptShapes keptShapes_;
    // What setEditable said last.
    bool editable_ = true;
};

}  // namespace scrivloom

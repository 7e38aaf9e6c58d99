#include "Application/Editor/NoteTextView.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

#include "Application/Commands/Settings.h"
#include "Application/Editor/DistantLayouts.h"
#include "Application/Editor/InvisibleCharacters.h"
#include "Application/Editor/KeyEdits.h"
#include "Application/Editor/LineRepaints.h"
#include "Application/Editor/NamedColors.h"
#include "Application/Editor/NoteContextMenu.h"
#include "Application/Editor/NoteHighlighter.h"
#include "Application/Editor/PointerActions.h"
#include "Application/Editor/ScrivloomLayoutManager.h"
#include "Application/Editor/StillView.h"
#include "Application/Editor/Styles.h"
#include "Application/Editor/TypedKeys.h"
#include "Application/Editor/WideCaret.h"
#include "Application/Editor/WidthCatchUp.h"
#include "Application/Transforms/TabConversion.h"
#include "Platform/AppKit/KeyInputReadiness.h"

namespace scrivloom {
namespace {

// What an input method's `event` takes out of the document: the selection of
// `caret`, and with it the range the method replaces, which it counts from
// where the selection was taken out, where that range meets the selection.
// A range apart from a selection is left out: the span between the two
// stays.
QTextCursor takenOutBy(QTextCursor caret, const QInputMethodEvent& event) {
    if (event.replacementLength() == 0) {
        return caret;
    }
    const int start = caret.selectionStart();
    const int selected = caret.selectionEnd() - start;
    const int last = caret.document()->characterCount() - 1;
    const int from = start + event.replacementStart();
    const int to = from + event.replacementLength();
    if (from > start || to < start || from < 0 || to + selected > last) {
        return caret;
    }
    caret.setPosition(from);
    caret.setPosition(to + selected, QTextCursor::KeepAnchor);
    return caret;
}

}  // namespace

NoteTextView::NoteTextView(QWidget* parent) : NoteTextView(*new Note, parent) {
    // The note is the view's own, let go with it.
    note_->setParent(this);
}

NoteTextView::NoteTextView(Note& note, QWidget* parent) : QPlainTextEdit(parent), note_(&note) {
    setDocument(note_->document());
    highlighter_ = noteHighlighter_ = new NoteHighlighter(note_->document());
    followNote();
    repaints_ = new LineRepaints(*this);
    repaints_->follow(note_->document());
    distantLayouts_ = new DistantLayouts(this);
    widthCatchUp_ = new WidthCatchUp(this, *verticalScrollBar());

    setCursorWidth(0);  // the view draws its own, wider caret
    caret_ = new WideCaret(*this);
    setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    applyStyles();

    // Scrolled to where the lines still to come of a long note loading go,
    // the person reached them: they are put in, once the scroll is drawn.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (note_->isLoading()) {
            QTimer::singleShot(0, this, &NoteTextView::putInLinesToComeShown);
        }
    });

    // The caret moves with the cursor, and hides while text is selected.
    connect(this, &QPlainTextEdit::cursorPositionChanged, caret_, &WideCaret::restart);
    connect(this, &QPlainTextEdit::selectionChanged, caret_, &WideCaret::refresh);

    lineActions_ = new LineActions(*this);
    pointer_ = std::make_unique<PointerActions>(*this);
    typedKeys_ = std::make_unique<TypedKeys>(
        *this, [this](QKeyEvent* event) { QPlainTextEdit::keyPressEvent(event); });
}

NoteTextView::~NoteTextView() {
    // The preview's documents are the view's; the note's stays with the note.
    if (preview_) {
        delete preview_->document();
    }
}

void NoteTextView::followNote() {
    connect(note_, &Note::heldChanged, this, [this](bool held) {
        // The covering table has the keyboard meanwhile; a key that reaches
        // the covered text all the same is refused by the note, with a sign.
        if (!held) {
            setFocus();
        }
    });
    connect(note_, &Note::loadingChanged, this, [this] {
        // Whoever made the view read-only before, directly, is heard once
        // the text is whole.
        if (note_->isLoading()) {
            editable_ = !isReadOnly();
        }
        showEditable();
    });
    connect(note_, &Note::caretPlaced, this, [this](int position) {
        if (!preview_) {
            QTextCursor caret(document());
            caret.setPosition(position);
            setTextCursor(caret);
        }
    });
    // Each slice of a long replacement moves the lines in view (those
    // before the caret come and go, and the caret with them): the window
    // serves what it drew last while the slices go in, so that it still
    // answers, and the result is drawn once, at the caret.
    connect(note_, &Note::replacementStarted, this, [this] {
        if (!preview_) {
            keepsPicture_ = true;
            setUpdatesEnabled(false);
        }
    });
    connect(note_, &Note::replacementMade, this, [this] {
        if (keepsPicture_) {
            keepsPicture_ = false;
            ensureCursorVisible();
            setUpdatesEnabled(true);
        }
    });
    connect(note_, &Note::aboutToReplaceDocument, this, [this] {
        if (!preview_) {
            placeBeforeReplacing_ = shownPlace();
            topBeforeLoaded_ = offsetOf(firstVisibleBlock().position());
        }
    });
    connect(note_, &Note::documentReplaced, this, [this] {
        // A document an undo or a redo brings back has its highlighter still.
        noteHighlighter_ =
            note_->document()->findChild<NoteHighlighter*>(QString(), Qt::FindDirectChildrenOnly);
        if (noteHighlighter_ == nullptr) {
            noteHighlighter_ = new NoteHighlighter(note_->document());
        }
        noteHighlighter_->setDetectsLinks(highlighter_->detectsLinks());
        if (preview_) {
            return;
        }
        ShownPlace place = note_->placeToShow().value_or(placeBeforeReplacing_);
        const auto show = [this, &place] {
            showDocument(note_->document(), noteHighlighter_);
            showPlace(place);
        };
        // The whole of a loaded note holds the text its first and last lines
        // showed, laid out alike: the person reading it sees nothing move.
        if (note_->isLoading()) {
            place.topBlock =
                note_->document()->findBlock(note_->lines().positionOf(topBeforeLoaded_)).blockNumber();
            keepStillWhile(*this, place.topBlock, show);
        } else {
            show();
        }
    });
    note_->placeShown = [view = QPointer<NoteTextView>(this)]() -> std::optional<ShownPlace> {
        if (view == nullptr) {
            return std::nullopt;
        }
        return view->preview_ ? view->preview_->notePlace() : view->shownPlace();
    };
}

ScrivloomLayoutManager& NoteTextView::layoutManager() const {
    return *static_cast<ScrivloomLayoutManager*>(document()->documentLayout());
}

void NoteTextView::showEditable() {
    // A note still loading takes the person's edits (on its first lines at
    // once, beyond them once whole); a preview coming in takes none.
    const bool readOnly = (preview_ && preview_->isLoading()) || !editable_;
    setReadOnly(readOnly);
    // Read-only is no reason to stop reading: the arrow keys still move
    // through the text and select it for copying.
    if (readOnly) {
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
}

ShownPlace NoteTextView::shownPlace() const {
    const QTextCursor caret = textCursor();
    const QTextBlock top = firstVisibleBlock();
    const qsizetype end = offsetOf(document()->characterCount() - 1);
    return {offsetOf(caret.anchor()),
            offsetOf(caret.position()),
            top.blockNumber(),
            verticalScrollBar()->value() - top.firstLineNumber(),
            horizontalScrollBar()->value(),
            end};
}

void NoteTextView::showPlace(const ShownPlace& place) {
    QTextCursor caret(document());
    const qsizetype end = lines().offsetOf(document()->characterCount() - 1);
    caret.setPosition(lines().positionOf(place.in(place.anchor, end)));
    caret.setPosition(lines().positionOf(place.in(place.position, end)), QTextCursor::KeepAnchor);
    setTextCursor(caret);
    // The view lays the document out anew at its width; the top block is
    // laid out first, as a wrapped one takes several rows.
    const QTextBlock top = document()->findBlockByNumber(place.topBlock);
    layoutManager().blockBoundingRect(top);
    verticalScrollBar()->setValue(top.firstLineNumber() + place.topRow);
    horizontalScrollBar()->setValue(place.horizontalScroll);
    dropLinesNearView();
}

void NoteTextView::showPreview(const QString& text) {
    // What is put aside is the whole note.
    note_->finishPuttingIn();
    const ShownPlace notePlace = preview_ ? preview_->notePlace() : shownPlace();
    std::unique_ptr<NotePreview> previous = std::move(preview_);
    preview_ = std::make_unique<NotePreview>(
        text,
        NotePreview::Looks{note_->document(), font(), layoutManager().lineHeightMultiple,
                           highlighter_->detectsLinks()},
        notePlace, [view = QPointer<NoteTextView>(this)] {
            if (view != nullptr) {
                view->showWholePreview();
            }
        });
    preview_->document()->setParent(this);
    note_->setPreviewShown(true);
    showDocument(preview_->document(), preview_->highlighter());
    // A preview still coming in is let go as it is: this one takes its place.
    if (previous) {
        delete previous->document();
    }
    showEditable();
}

void NoteTextView::showWholePreview() {
    if (!preview_ || !preview_->isLoading()) {
        return;
    }
    const ShownPlace place = shownPlace();
    QTextDocument* first = preview_->takeWhole();
    preview_->document()->setParent(this);
    showDocument(preview_->document(), preview_->highlighter());
    delete first;
    showPlace(place);
    showEditable();
}

void NoteTextView::endPreview() {
    if (!preview_) {
        return;
    }
    // What is still to come of the preview never reaches the note.
    const std::unique_ptr<NotePreview> preview = std::move(preview_);
    note_->setPreviewShown(false);
    showDocument(note_->document(), noteHighlighter_);
    delete preview->document();
    showPlace(preview->notePlace());
    showEditable();
}

void NoteTextView::finishPuttingIn() {
    note_->finishPuttingIn();
    showWholePreview();
}

void NoteTextView::showDocument(QTextDocument* shown, NoteHighlighter* highlighter) {
    highlighter_ = highlighter;
    // Shapes are kept by block number, which names other blocks in the other
    // document: all of them are let go.
    keptShapes_.shown(document(), {}, {});
    const qreal tabStops = tabStopDistance();
    // A document no view showed yet (a long note built aside, a preview),
    // or one this view showed before (an undo brings it back), need not have
    // every line laid out anew for the view's width and wrapping: the lines
    // in view are as they are drawn, the rest in later turns.
    auto* taken = qobject_cast<ScrivloomLayoutManager*>(shown->documentLayout());
    if (taken != nullptr && taken->takeWrapMode(wrapMode()) &&
        taken->showInPlaceOf(layoutManager(), *this, viewport()->width(),
                             [this, shown] { setDocument(shown); })) {
        widthCatchUp_->start(shown);
    } else {
        setDocument(shown);
    }
    repaints_->follow(shown);
    // The font and the tab stops belong to the document, and the styles may
    // have changed while the other one was shown.
    if (shown->defaultFont() != font()) {
        shown->setDefaultFont(font());
    }
    setTabStopDistance(tabStops);
    highlighter_->invalidateAll();
    emit documentReplaced();
}

void NoteTextView::detectLinks() {
    highlighter_->setDetectsLinks(true);
    highlighter_->invalidateAll();
    viewport()->update();
}

void NoteTextView::removeDetectedLinks() {
    highlighter_->setDetectsLinks(false);
    highlighter_->invalidateAll();
    viewport()->update();
}

void NoteTextView::moveCaretToLine(qsizetype line) {
    finishPuttingIn();
    QTextBlock target = document()->firstBlock();
    if (line > 0 && !document()->isEmpty()) {
        target = lines().lineBlock(static_cast<int>(std::min<qsizetype>(line, lines().lineCount())));
    }
    setTextCursor(QTextCursor(target));
    ensureCursorVisible();
}

void NoteTextView::setWrapsText(bool wraps) {
    if (wrapsText() == wraps) {
        return;
    }
    const LineWrapMode mode = wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap;
    const bool caretShown = viewport()->rect().intersects(cursorRect());
    // The base would lay every line out anew, twice; only the lines near
    // the view are, and the rest in later turns.
    ScrivloomLayoutManager& layout = layoutManager();
    const bool kept =
        layout.takeWrapMode(wraps ? wordWrapMode() : QTextOption::NoWrap) &&
        layout.keepRowsWhile(*this, viewport()->width(), [this, mode] { setLineWrapMode(mode); });
    if (!kept) {
        setLineWrapMode(mode);
    }
    setHorizontalScrollBarPolicy(wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (kept) {
        dropLinesNearView();
        widthCatchUp_->start(document());
        if (caretShown) {
            ensureCursorVisible();
        }
        viewport()->update();
    }
}

QTextOption::WrapMode NoteTextView::wrapMode() const {
    return lineWrapMode() == QPlainTextEdit::NoWrap ? QTextOption::NoWrap : wordWrapMode();
}

void NoteTextView::dropLinesNearView() {
    // The lines shown are laid out anew as they are measured; those near
    // them and the caret's let go of lines laid out at another width or
    // wrapping, as moving the caret up or down reads a line's rows as they
    // are.
    layoutManager().dropLinesAtOtherWidth(textCursor().block());
    QTextBlock first = firstVisibleBlock();
    for (int kept = 0; kept < DistantLayouts::kKeptAround && first.previous().isValid(); ++kept) {
        first = first.previous();
    }
    const int last = lastVisibleBlock().blockNumber();
    QTextBlock block = first;
    for (int after = 0; block.isValid() && after <= DistantLayouts::kKeptAround; block = block.next()) {
        layoutManager().dropLinesAtOtherWidth(block);
        after += block.blockNumber() > last ? 1 : 0;
    }
}

void NoteTextView::applyStyles() {
    Styles& styles = Styles::shared();
    setFont(styles.font().toQFont());
    // Stops a whole number of spaces apart, as many as the tab commands
    // count, so that tabbed columns line up and stay in proportion to the
    // text at every size of the font.
    setTabStopDistance(kTabWidth * QFontMetricsF(font()).horizontalAdvance(u' '));
    QPalette colours = palette();
    colours.setColor(QPalette::Text, styles.fontColor.value_or(textColor()));
    setPalette(colours);
    highlighter_->invalidateAll();
    viewport()->update();
}

QTextBlock NoteTextView::lastVisibleBlock() const {
    QTextBlock block = firstVisibleBlock();
    const qreal bottom = viewport()->height();
    const QPointF offset = contentOffset();
    while (block.isValid() && block.next().isValid() &&
           blockBoundingGeometry(block).translated(offset).bottom() < bottom) {
        block = block.next();
    }
    return block;
}

void NoteTextView::drawInvisibleCharacters(const QRect& area, const QTextBlock& first,
                                           const QTextBlock& last) {
    QPainter painter(viewport());
    painter.setPen(namedColor(QStringLiteral("RulerText")).value_or(Qt::gray));
    const QPointF offset = contentOffset();
    drawInvisibleCharacterMarks(
        painter, document()->defaultFont(), area, first, last,
        [&](const QTextBlock& block) { return blockBoundingGeometry(block).translated(offset).topLeft(); });
}

void NoteTextView::paintEvent(QPaintEvent* event) {
    if (!keyInputReady_ && hasFocus() && !isReadOnly()) {
        // After the frame, which it must not hold up.
        QTimer::singleShot(0, this, &NoteTextView::readyKeyInput);
    }
    showsInvisibleCharacters_ = settings::showsInvisibleCharacters().get();
    const QTextBlock first = firstVisibleBlock();
    const QTextBlock last = lastVisibleBlock();
    keptShapes_.shown(document(), first, last);
    distantLayouts_->shown(first, last, textCursor().block());
    highlighter_->highlight(first, last);
    QPlainTextEdit::paintEvent(event);
    if (showsInvisibleCharacters_) {
        drawInvisibleCharacters(event->rect(), first, last);
    }
    if (note_->isLoading()) {
        drawLinesToCome(event->rect());
    }
    QPainter painter(viewport());
    caret_->paint(painter, event->region());
}

void NoteTextView::resizeEvent(QResizeEvent* event) {
    // The view is told of its own size and of its viewport's (the gutter
    // beside it changes that too); the lines are laid out at the viewport's.
    const int width = viewport()->width();
    const std::optional<qreal> laidOutAt = layoutManager().width();
    QResizeEvent sameWidth(event->size(), QSize(event->size().width(), event->oldSize().height()));
    if (!laidOutAt || *laidOutAt == width) {
        // Without a width of its own to take, the base lays every line out
        // anew for a new width; one already taken needs only the scroll bars.
        QPlainTextEdit::resizeEvent(laidOutAt ? &sameWidth : event);
        return;
    }
    // Where the caret is, as the lines are laid out until now.
    const bool caretShown = viewport()->rect().intersects(cursorRect());
    layoutManager().takeWidth(width);
    dropLinesNearView();
    QPlainTextEdit::resizeEvent(&sameWidth);
    if (lineWrapMode() != QPlainTextEdit::NoWrap) {
        widthCatchUp_->start(document());
    }
    if (caretShown) {
        ensureCursorVisible();
    }
    viewport()->update();
}

void NoteTextView::keyPressEvent(QKeyEvent* event) {
    // A key acts on the whole note as the replacement left it. While a long
    // note loads, a key on its first or last lines goes in at once (the note
    // makes it again on the whole document once that is built), and so does
    // any move; one that edits beside the lines still to come or selects
    // them waits for the rest: text the person has reached.
    if (preview_ || !note_->isLoading() || reachesRestOfNote(event)) {
        finishPuttingIn();
    }
    pressKey(event);
    if (selectsLinesToCome()) {
        finishPuttingIn();
    }
}

void NoteTextView::pressKey(QKeyEvent* event) {
    // Alt with a letter names a menu, or nothing: it is never a character to
    // type. (AltGr, which does type characters, is no Alt modifier here.)
    if (event->modifiers().testFlag(Qt::AltModifier) && !event->modifiers().testFlag(Qt::ControlModifier) &&
        !event->text().isEmpty() && event->text()[0].isPrint()) {
        event->ignore();
        return;
    }
    typedKeys_->press(event);
}

bool NoteTextView::reachesRestOfNote(QKeyEvent* event) const {
    if (event->matches(QKeySequence::SelectAll)) {
        return true;
    }
    if ((event->matches(QKeySequence::MoveToEndOfDocument) ||
         event->matches(QKeySequence::SelectEndOfDocument)) &&
        !note_->showsEnd()) {
        return true;
    }
    return (typesCharacter(event) || asksToEdit(event)) && !note_->takesEditAt(textCursor());
}

bool NoteTextView::selectsLinesToCome() const {
    const QTextCursor caret = textCursor();
    return !preview_ && note_->spansLinesToCome(caret.selectionStart(), caret.selectionEnd());
}

bool NoteTextView::showsLinesToCome() const {
    const QTextBlock last = preview_ ? QTextBlock() : note_->linesToComeBefore();
    if (!last.isValid()) {
        return false;
    }
    const qreal at = blockBoundingGeometry(last).translated(contentOffset()).top();
    return at >= 0 && at <= viewport()->height();
}

void NoteTextView::putInLinesToComeShown() {
    if (showsLinesToCome()) {
        finishPuttingIn();
    }
}

void NoteTextView::drawLinesToCome(const QRect& area) {
    const QTextBlock last = preview_ ? QTextBlock() : note_->linesToComeBefore();
    if (!last.isValid()) {
        return;
    }
    const int at = qRound(blockBoundingGeometry(last).translated(contentOffset()).top());
    if (at < area.top() - 1 || at > area.bottom() + 1) {
        return;
    }
    QPainter painter(viewport());
    painter.setPen(QPen(namedColor(QStringLiteral("RulerText")).value_or(Qt::gray), 1, Qt::DashLine));
    painter.drawLine(area.left(), at, area.right(), at);
}

bool NoteTextView::focusNextPrevChild(bool next) {
    return tabChangesFocus() && QPlainTextEdit::focusNextPrevChild(next);
}

void NoteTextView::inputMethodEvent(QInputMethodEvent* event) {
    // A text the method commits, and the first preedit text, which takes
    // the selection's place, change the note; an event with neither only
    // ends the preedit or moves its cursor.
    if (event->commitString().isEmpty() && event->replacementLength() == 0 &&
        event->preeditString().isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // The text committed takes the selection's place (a first preedit text
    // takes it alone), and the place of the range the method replaces too.
    const QString committed = event->commitString();
    editByPerson([this, event] { return takenOutBy(textCursor(), *event); },
                 [this, event](QTextCursor& cursor) {
                     QPlainTextEdit::inputMethodEvent(event);
                     cursor = textCursor();
                 },
                 [&committed] { return committed; }, Note::Making::ByToolkit);
}

bool NoteTextView::editByPerson(const std::function<QTextCursor()>& caret,
                                const std::function<void(QTextCursor&)>& make, const Note::Puts& puts,
                                Note::Making making) {
    // A run under way makes the view read-only; a text still loading does
    // too, but the note puts the rest in first. The view says so itself, and
    // so does a hold or a preview: only a refusal of this one edit has a
    // reason to tell.
    if (!isEditable() || note_->refusal()) {
        emit editRefused(QString());
        return false;
    }
    const QTextCursor before = textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    if (std::optional<QString> refused = note_->editByPerson(caret, make, puts, making)) {
        // Asking for the edit's cursor may have moved the caret (a key beside
        // a silent separator): both it and the selection are as they were.
        if (document() == before.document()) {
            QTextCursor kept(document());
            kept.setPosition(anchor);
            kept.setPosition(position, QTextCursor::KeepAnchor);
            setTextCursor(kept);
        }
        emit editRefused(*refused);
        return false;
    }
    return true;
}

bool NoteTextView::editAtCaret(const std::function<void(QTextCursor&)>& make, const Note::Puts& puts,
                               const std::optional<QTextCursor>& at) {
    // The cursor kept follows the mending made after the edit too.
    QTextCursor ended;
    const bool made = editByPerson(
        [this, &at] {
            if (at) {
                setTextCursor(*at);
            }
            return textCursor();
        },
        [&make, &ended](QTextCursor& cursor) {
            make(cursor);
            ended = cursor;
        },
        puts);
    if (made) {
        setTextCursor(ended);
        ensureCursorVisible();
    }
    return made;
}

void NoteTextView::undo() {
    // The note may have given back what the document's history would undo
    // next: the step left leads nowhere, and the person is told why the key
    // did nothing.
    bool undone = false;
    if (editByPerson([this] { return textCursor(); },
                     [this, &undone](QTextCursor&) {
                         undone = note_->isUndoAvailable();
                         if (undone) {
                             QPlainTextEdit::undo();
                         }
                     },
                     {}, Note::Making::Unmended)) {
        endUndoOrRedo();
        if (const std::optional<QString> why = undone ? std::nullopt : note_->undoGivenBack()) {
            emit undoGivenBack(*why);
        }
    }
}

void NoteTextView::redo() {
    if (editByPerson([this] { return textCursor(); }, [this](QTextCursor&) { QPlainTextEdit::redo(); }, {},
                     Note::Making::Unmended)) {
        endUndoOrRedo();
    }
}

void NoteTextView::cut() {
    // The text edit's own cut would leave what remains of the first line
    // with the format, and so the break, of the last.
    editAtCaret(
        [this](QTextCursor& cursor) {
            if (cursor.hasSelection()) {
                copy();
                cursor.removeSelectedText();
            }
        },
        [] { return QString(); });
}

void NoteTextView::deleteSelection() {
    editAtCaret([](QTextCursor& cursor) { cursor.removeSelectedText(); }, [] { return QString(); });
}

void NoteTextView::selectAll() {
    finishPuttingIn();
    QPlainTextEdit::selectAll();
}

void NoteTextView::endUndoOrRedo() {
    endTypingRun();
    if (const std::optional<ShownPlace> place = note_->takePlaceUndone(); place && !preview_) {
        showPlace(*place);
    }
}

void NoteTextView::endTypingRun() {
    // The document joins a keystroke to the typing before it only while it
    // counts as modified since it was last marked unmodified; nothing here
    // reads that mark otherwise. An undo item appended to end the run would
    // be a step of its own that undo takes back without a visible change.
    document()->setModified(false);
}

QMimeData* NoteTextView::createMimeDataFromSelection() const {
    // Read from the note's lines: the text edit's own copy builds a document
    // of the selection first, which for a 10 MB note selected whole held the
    // window most of half a second, and it would end a line at each cut of
    // a long one.
    if (selectsLinesToCome()) {
        // A selection across the lines of a long note still to come takes
        // them, once they are in.
        note_->finishLoading();
    }
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    auto* data = new QMimeData;
    data->setText(preview_ ? lines().text(start, end, QStringLiteral("\n")) : note_->copyOf(start, end));
    return data;
}

void NoteTextView::insertFromMimeData(const QMimeData* source) {
    if (source->hasText()) {
        const QString text = source->text();
        editAtCaret([this, &text](QTextCursor& cursor) { lines().insert(cursor, text); },
                    [&text] { return text; });
    }
}

void NoteTextView::readyKeyInput() {
    if (!keyInputReady_ && hasFocus() && !isReadOnly()) {
        keyInputReady_ = platform::readyKeyInput();
    }
}

void NoteTextView::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    caret_->restart();
}

void NoteTextView::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    caret_->stop();
}

void NoteTextView::mousePressEvent(QMouseEvent* event) {
    // A click acts on the whole note: the caret goes where it was clicked
    // (on the first or last lines of a note still loading, which keep their
    // place in the whole, at once; beside the lines still to come, or while
    // their place is in view, once they are in), and a middle click pastes
    // the primary selection there.
    const QTextCursor clicked = cursorForPosition(event->position().toPoint());
    if (preview_ || !note_->isLoading() || event->button() != Qt::LeftButton ||
        event->modifiers() != Qt::NoModifier || !note_->takesEditAt(clicked) || showsLinesToCome()) {
        finishPuttingIn();
    }
    endTypingRun();
    if (!pointer_->pressed(event)) {
        QPlainTextEdit::mousePressEvent(event);
    }
}

void NoteTextView::contextMenuEvent(QContextMenuEvent* event) {
    makeNoteContextMenu(*this)->popup(event->globalPos());
}

void NoteTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!pointer_->moved(event)) {
        QPlainTextEdit::mouseMoveEvent(event);
        pointer_->after(event);
    }
}

void NoteTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (!pointer_->released(event)) {
        QPlainTextEdit::mouseReleaseEvent(event);
        pointer_->after(event);
    }
}

void NoteTextView::dragEnterEvent(QDragEnterEvent* event) {
    acceptFileDrag(event, dragDelegate, true);
}

void NoteTextView::dragMoveEvent(QDragMoveEvent* event) {
    acceptFileDrag(event, dragDelegate, false);
}

void NoteTextView::dropEvent(QDropEvent* event) {
    dropFiles(event, dragDelegate);
}

bool NoteTextView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::SwipeNativeGesture) {
            lineActions_->swipe(pointer_->characterIndexAt(gesture->position().toPoint()),
                                gesture->delta().x(), gesture->modifiers());
            return true;
        }
    }
    return QPlainTextEdit::viewportEvent(event);
}

}  // namespace scrivloom

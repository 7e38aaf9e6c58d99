#include "Application/Editor/NoteTextView.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Application/Commands/Settings.h"
#include "Application/Editor/ChangedArea.h"
#include "Application/Editor/ChangedSpan.h"
#include "Application/Editor/DistantLayouts.h"
#include "Application/Editor/DocumentBuild.h"
#include "Application/Editor/NamedColors.h"
#include "Application/Editor/NoteHighlighter.h"
#include "Application/Editor/NoteMirror.h"
#include "Application/Editor/NoteReplacement.h"
#include "Application/Editor/ScrivloomLayoutManager.h"
#include "Application/Editor/Styles.h"
#include "Application/Editor/WideCaret.h"
#include "Application/Transforms/TabConversion.h"
#include "Platform/AppKit/KeyInputReadiness.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Text/Lines.h"

namespace scrivloom {
namespace {

// Rows holding right-to-left text are not laid out in text order, so their
// marks cannot be limited to the area drawn, and each mark's place costs as
// much as its row is long. Longer rows than this (unwrapped lines only) show
// their line's end mark alone, so that drawing stays within one frame.
constexpr int kLongestRowMarkedOutOfTextOrder = 512;

}  // namespace

QChar invisibleCharacterMark(QChar character) {
    switch (character.unicode()) {
        case u' ':
            return QChar(0x00B7);
        case QChar::Nbsp:
            return QChar(0x00B0);
        case u'\t':
            return QChar(0x21D2);
        case u'\n':
        case u'\r':
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
            return QChar(0x21B5);
        default:
            return {};
    }
}

NoteTextView::NoteTextView(QWidget* parent) : QPlainTextEdit(parent) {
    auto* document = new QTextDocument(this);
    layout_ = new ScrivloomLayoutManager(document);
    document->setDocumentLayout(layout_);
    setDocument(document);
    followLayout(document);
    lines_ = NoteLines(document);
    mirror_ = new NoteMirror(document, &NoteLines::separatorText);
    highlighter_ = new NoteHighlighter(document);
    distantLayouts_ = new DistantLayouts(this);

    setCursorWidth(0);  // the view draws its own, wider caret
    caret_ = new WideCaret(*this);
    setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    applyStyles();

    // Only the note's own document: a preview's is shown read-only and has
    // no mirror to take the text from.
    connect(document, &QTextDocument::contentsChange, this, &NoteTextView::readyTextSoon);
    // The caret moves with the cursor, and hides while text is selected.
    connect(this, &QPlainTextEdit::cursorPositionChanged, caret_, &WideCaret::restart);
    connect(this, &QPlainTextEdit::selectionChanged, caret_, &WideCaret::refresh);

    addEditingAction(tr("Bold"), QKeySequence(Qt::CTRL | Qt::Key_B), [this] { boldText(); });
    addEditingAction(tr("Italic"), QKeySequence(Qt::CTRL | Qt::Key_I), [this] { italicText(); });
    const auto caret = [this] { return static_cast<qsizetype>(textCursor().position()); };
    addEditingAction(tr("Indent Line"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
                     [this, caret] { indentLine(caret(), IndentStyle::Spaces); });
    addEditingAction(tr("Indent Line as Bulleted Item"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_8),
                     [this, caret] { indentLine(caret(), IndentStyle::BulletItem); });
    addEditingAction(tr("Indent Line as Dashed Item"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Minus),
                     [this, caret] { indentLine(caret(), IndentStyle::DashItem); });
    addEditingAction(tr("Outdent Line"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
                     [this, caret] { outdentLine(caret()); });
}

NoteTextView::~NoteTextView() = default;

void NoteTextView::addEditingAction(const QString& title, const QKeySequence& shortcut,
                                    std::function<void()> run) {
    auto* action = new QAction(title, this);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    addAction(action);
    editingActions_.append(action);
}

QString NoteTextView::string() const {
    // The text of a replacement being made is the note's already, and the
    // readers that come by the clock (the save, the statistics) need not
    // wait for it.
    if (pending_) {
        return pending_->replacement->text();
    }
    // A long note is taken out of the document once: a run after a run
    // takes the text the one before left.
    if (!note_ && !loading_ && knownRevision_ == revision()) {
        return knownText_;
    }
    // The note's own document is mirrored piece by piece already: joining the
    // pieces costs a copy, where reading the document block by block costs
    // several times that (90 ms on 10 MB, at the start of a first command).
    // A preview's document has no mirror.
    const QString text = note_ ? lines_.text(0, document()->characterCount() - 1, lines_.lineBreak())
                               : mirror_->snapshot(lines_.lineBreak()).text();
    knowText(text);
    return text;
}

bool NoteTextView::coversWholeText(int from, int to) const {
    return from == 0 && to >= document()->characterCount() - 1;
}

QString NoteTextView::textIn(qsizetype start, qsizetype length) const {
    finishReplacement();
    // The whole note selected (its figures are measured at once) is the
    // text the note holds already, where joining its blocks one by one
    // costs a tenth of a second on 10 MB.
    if (coversWholeText(lines_.positionOf(start), lines_.positionOf(start + length))) {
        return string();
    }
    return lines_.text(lines_.positionOf(start), lines_.positionOf(start + length), lines_.lineBreak());
}

void NoteTextView::replaceAllText(const QString& text) {
    // The pieces still to come would go after the replacement.
    finishPuttingIn();
    const qsizetype replaced = document()->characterCount() + text.size();
    const bool afresh = wholeTextUndoHeld_ > 0 && wholeTextUndoHeld_ + replaced > wholeTextUndoBudget;
    wholeTextUndoHeld_ = afresh ? 0 : wholeTextUndoHeld_ + replaced;
    NoteReplacement(afresh ? NoteReplacement::Kind::Afresh : NoteReplacement::Kind::Whole, {}, text, {}, this)
        .step(lines_);
    knowText(text);
}

void NoteTextView::expectInsertion(const NoteLines& lines, int position, QStringView text) {
    if (mirror_ != nullptr && mirror_->parent() == lines.document()) {
        mirror_->expectInsertion(position, text, lines.lineBreak());
    }
}

void NoteTextView::replaceChangedText(const QString& current, const QString& text) {
    finishPuttingIn();
    const bool whole = lineBreakOf(text) != lines_.lineBreak();
    const ChangedSpan span = changedSpan(current, text);
    const qsizetype replaced = whole ? document()->characterCount() + text.size() : span.removed + span.added;
    const bool afresh = wholeTextUndoHeld_ > 0 && wholeTextUndoHeld_ + replaced > wholeTextUndoBudget;
    wholeTextUndoHeld_ = afresh ? 0 : wholeTextUndoHeld_ + replaced;
    const auto kind = afresh  ? NoteReplacement::Kind::Afresh
                      : whole ? NoteReplacement::Kind::Whole
                              : NoteReplacement::Kind::ChangedSpan;
    auto replacement = std::make_unique<NoteReplacement>(kind, current, text, span, this);
    // A preview shows a document of its own, which is not the note's.
    if (replaced < slicedFrom || isPreviewing()) {
        replacement->step(lines_);
        knowText(text);
        return;
    }
    pending_ = PendingReplacement{std::move(replacement), ++replacementsSliced_};
    // The first slice too waits for the next turn: this one has compared
    // the two texts already, and a result that lands also ends its run.
    QTimer::singleShot(0, this, [this, number = pending_->number] { replaceNextSlice(number); });
}

void NoteTextView::replaceNextSlice(unsigned long long number) {
    if (!pending_ || pending_->number != number) {
        return;
    }
    pending_->stepping = true;
    const bool done = pending_->replacement->step(lines_, sliceUnits);
    pending_->stepping = false;
    if (done) {
        endReplacement();
        return;
    }
    // After the window has drawn the slice and answered what came meanwhile.
    QTimer::singleShot(0, this, [this, number] { replaceNextSlice(number); });
}

void NoteTextView::endReplacement() {
    const QString text = pending_->replacement->text();
    pending_.reset();
    // The number the note was given while the slices were made holds from
    // here on.
    ++revisionEpoch_;
    epochStart_ = document()->revision();
    knowText(text);
    emit replacementMade();
}

void NoteTextView::knowText(const QString& text) const {
    // A text loading in pieces is no edit, and moves no revision on.
    if (!note_ && !loading_) {
        knownText_ = text;
        knownRevision_ = revision();
    }
}

void NoteTextView::readyTextSoon() {
    // A load or a replacement in slices edits the document piece by piece;
    // each readies the text once it is whole, or knows it already.
    if (loading_ || pending_ || document()->characterCount() < kTextReadyLength) {
        return;
    }
    const unsigned long long generation = ++textReadyGeneration_;
    platform::Dispatch::main().asyncAfter(kTextReadyDelay, [view = QPointer<NoteTextView>(this), generation] {
        if (view != nullptr && view->textReadyGeneration_ == generation) {
            view->readyText();
        }
    });
}

void NoteTextView::readyText() {
    if (holdsText() || note_ || loading_) {
        return;
    }
    const unsigned long long taken = revision();
    platform::Dispatch::global().async(
        [view = QPointer<NoteTextView>(this), taken, snapshot = mirror_->snapshot(lines_.lineBreak())] {
            QString text = snapshot.text();
            platform::Dispatch::main().async([view, taken, text = std::move(text)] {
                // knowText() leaves a preview and a load alone itself.
                if (view != nullptr && !view->pending_ && view->revision() == taken) {
                    view->knowText(text);
                }
            });
        });
}

void NoteTextView::finishReplacement() const {
    // A slice going in moves the caret, which tells whoever follows the
    // selection, who reads the note: finishing from there would step the
    // replacement inside its own step and end it under the caller.
    if (!pending_ || pending_->stepping) {
        return;
    }
    // Reading or editing the note finishes what the slices have left; the
    // view is this object whatever the caller's access to it.
    auto* self = const_cast<NoteTextView*>(this);
    self->pending_->stepping = true;
    self->pending_->replacement->step(self->lines_);
    self->pending_->stepping = false;
    self->endReplacement();
}

void NoteTextView::clearUndoHistory() {
    finishReplacement();
    document()->clearUndoRedoStacks();
    wholeTextUndoHeld_ = 0;
}

void NoteTextView::loadText(const QString& text, std::function<void()> loaded) {
    finishPuttingIn();
    if (!document()->isEmpty()) {
        document()->clear();
    }
    lines_.setLineBreak(lineBreakOf(text));
    // The text opened with is no edit; nor are its first lines, which undo
    // must not take out.
    document()->setUndoRedoEnabled(false);
    // Whoever made the view read-only before, directly, is heard once the
    // text is whole.
    editable_ = !isReadOnly();
    loading_ = std::make_unique<Loading>(Loading{text, linesOf(text), std::move(loaded), nullptr, false});
    showEditable();
    QTextCursor cursor(document());
    loading_->puttingIn = true;
    const qsizetype first = putFirstLines(lines_, cursor, text);
    loading_->puttingIn = false;
    if (first < text.size()) {
        buildRest();
    } else {
        endLoading();
    }
}

qsizetype NoteTextView::putFirstLines(NoteLines& lines, QTextCursor& cursor, QStringView text) {
    const qsizetype first = pieceEnd(text, 0, kFirstLoadLength);
    lines.insert(cursor, text.first(first));
    return first;
}

void NoteTextView::buildRest() {
    const DocumentBuild::Settings settings{
        document()->documentMargin(), font(), document()->defaultTextOption(), layout_->lineHeightMultiple,
        lines_.lineBreak(),           !note_};
    loading_->build = std::make_unique<DocumentBuild>(loading_->text, settings, [view = QPointer(this)] {
        if (view != nullptr && view->loading_ && !view->loading_->puttingIn) {
            view->showBuiltDocument();
        }
    });
}

void NoteTextView::setEditable(bool editable) {
    editable_ = editable;
    showEditable();
}

void NoteTextView::showEditable() {
    const bool readOnly = loading_ != nullptr || !editable_;
    setReadOnly(readOnly);
    // Read-only is no reason to stop reading: the arrow keys still move
    // through the text and select it for copying.
    if (readOnly) {
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
}

void NoteTextView::finishPuttingIn() {
    // At most one of the two is under way: each finishes the other before
    // it starts.
    finishLoading();
    finishReplacement();
}

void NoteTextView::finishLoading() {
    // Showing the whole document tells the view, which tells whoever follows
    // the selection, who reads the note: showing it again from there would
    // show a document already let go.
    if (loading_ && !loading_->puttingIn) {
        showBuiltDocument();
    }
}

int NoteTextView::lineCountWhenLoaded() const {
    return loading_ ? loading_->lines : lines_.lineCount();
}

void NoteTextView::showBuiltDocument() {
    loading_->puttingIn = true;
    DocumentBuild::Built built = loading_->build->take();
    // The person may have moved the caret and scrolled through the first
    // lines meanwhile: the whole document holds them at the same places.
    const QTextCursor caret = textCursor();
    const qsizetype anchor = lines_.offsetOf(caret.anchor());
    const qsizetype position = lines_.offsetOf(caret.position());
    const QTextBlock top = firstVisibleBlock();
    const int topBlock = top.blockNumber();
    const int topRow = verticalScrollBar()->value() - top.firstLineNumber();
    const int horizontalScroll = horizontalScrollBar()->value();
    QTextDocument* shown = document();
    built.document->setParent(this);
    auto* highlighter = new NoteHighlighter(built.document);
    highlighter->setDetectsLinks(highlighter_->detectsLinks());
    layout_ = built.layout;
    highlighter_ = highlighter;
    lines_ = built.lines;
    if (!note_) {
        mirror_ = built.mirror;
        connect(built.document, &QTextDocument::contentsChange, this, &NoteTextView::readyTextSoon);
        // A number the note had before may have been the new document's.
        ++revisionEpoch_;
        epochStart_ = built.document->revision();
    }
    showDocument(built.document);
    delete shown;
    QTextCursor moved(built.document);
    moved.setPosition(lines_.positionOf(anchor));
    moved.setPosition(lines_.positionOf(position), QTextCursor::KeepAnchor);
    setTextCursor(moved);
    showTopBlock(topBlock, topRow, horizontalScroll);
    loading_->puttingIn = false;
    endLoading();
}

void NoteTextView::endLoading() {
    const std::function<void()> loaded = std::move(loading_->loaded);
    // The text read IS the note's text: it is kept as the known text, never
    // taken back out of the document.
    const QString text = std::move(loading_->text);
    loading_.reset();
    // A preview keeps no undo history.
    if (!note_) {
        document()->setUndoRedoEnabled(true);
        knowText(text);
    }
    showEditable();
    if (loaded) {
        loaded();
    }
}

void NoteTextView::showTopBlock(int number, int row, int horizontalScroll) {
    // The view lays the document out anew at its width; the top block is
    // laid out first, as a wrapped one takes several rows.
    const QTextBlock top = document()->findBlockByNumber(number);
    layout_->blockBoundingRect(top);
    verticalScrollBar()->setValue(top.firstLineNumber() + row);
    horizontalScrollBar()->setValue(horizontalScroll);
}

void NoteTextView::showPreview(const QString& text) {
    // A preview still coming in is let go as it is: this one takes its place.
    if (note_) {
        loading_.reset();
    }
    // What is put aside is the whole note.
    finishPuttingIn();
    QTextDocument* shown = document();
    if (!note_) {
        const QTextBlock top = firstVisibleBlock();
        note_ = PutAside{shown,
                         layout_,
                         highlighter_,
                         lines_,
                         textCursor(),
                         top.blockNumber(),
                         verticalScrollBar()->value() - top.firstLineNumber(),
                         horizontalScrollBar()->value()};
    }
    // Its first lines go in before it is shown, so that the view follows
    // none of the edits that build them; the rest of a long text is built
    // on a worker as a long note is (loadText): the whole of a 10 MB text
    // went in at once and held the window most of a second.
    auto* preview = new QTextDocument(this);
    preview->setUndoRedoEnabled(false);
    preview->setDocumentMargin(shown->documentMargin());
    preview->setDefaultFont(font());
    preview->setDefaultTextOption(shown->defaultTextOption());
    auto* layout = new ScrivloomLayoutManager(preview);
    layout->lineHeightMultiple = layout_->lineHeightMultiple;
    preview->setDocumentLayout(layout);
    auto* highlighter = new NoteHighlighter(preview);
    highlighter->setDetectsLinks(highlighter_->detectsLinks());
    NoteLines lines(preview);
    lines.setLineBreak(lineBreakOf(text));
    QTextCursor cursor(preview);
    const qsizetype first = putFirstLines(lines, cursor, text);

    layout_ = layout;
    highlighter_ = highlighter;
    lines_ = lines;
    showDocument(preview);
    if (shown != note_->document) {
        delete shown;
    }
    if (first < text.size()) {
        loading_ = std::make_unique<Loading>(Loading{text, linesOf(text), {}, nullptr, false});
        showEditable();
        buildRest();
    }
}

void NoteTextView::endPreview() {
    if (!note_) {
        return;
    }
    // What is still to come of the preview never reaches the note.
    const bool dropsLoad = loading_ != nullptr;
    loading_.reset();
    QTextDocument* preview = document();
    const PutAside note = std::move(*note_);
    note_.reset();
    layout_ = note.layout;
    highlighter_ = note.highlighter;
    lines_ = note.lines;
    showDocument(note.document);
    delete preview;
    setTextCursor(note.cursor);
    showTopBlock(note.topBlock, note.topRow, note.horizontalScroll);
    if (dropsLoad) {
        showEditable();
    }
}

unsigned long long NoteTextView::revision() const {
    // The text of a replacement being made is the note's already: the
    // number is the one the note has once it is made.
    if (pending_) {
        return static_cast<unsigned long long>(revisionEpoch_ + 1) << 32;
    }
    if (note_) {
        return (1ULL << 63) | documentsShown_;
    }
    return (static_cast<unsigned long long>(revisionEpoch_) << 32) |
           static_cast<std::uint32_t>(document()->revision() - epochStart_);
}

QString NoteTextView::noteString() const {
    if (pending_ || !note_) {
        return string();
    }
    const NoteLines& lines = note_ ? note_->lines : lines_;
    const QTextDocument* shown = note_ ? note_->document : document();
    return lines.text(0, shown->characterCount() - 1, lines.lineBreak());
}

NoteSnapshot NoteTextView::noteSnapshot() const {
    // The document holds the old text and the new in part until all is in.
    if (pending_) {
        return NoteSnapshot(pending_->replacement->text());
    }
    return mirror_->snapshot(note_ ? note_->lines.lineBreak() : lines_.lineBreak());
}

void NoteTextView::showDocument(QTextDocument* shown) {
    // Shapes are kept by block number, which names other blocks in the other
    // document: all of them are let go.
    keepShapesOfVisibleBlocks({}, {});
    const qreal tabStops = tabStopDistance();
    ++documentsShown_;
    setDocument(shown);
    followLayout(shown);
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
        target = lines_.lineBlock(static_cast<int>(std::min<qsizetype>(line, lines_.lineCount())));
    }
    setTextCursor(QTextCursor(target));
    ensureCursorVisible();
}

void NoteTextView::applyEdit(const TextEdit& edit, std::optional<qsizetype> caret) {
    // An edit is an undo step of the whole note.
    finishPuttingIn();
    QTextCursor cursor(document());
    cursor.setPosition(lines_.positionOf(edit.location));
    cursor.setPosition(lines_.positionOf(edit.location + edit.length), QTextCursor::KeepAnchor);
    lines_.insert(cursor, edit.text);
    if (caret) {
        QTextCursor moved(document());
        moved.setPosition(lines_.positionOf(*caret));
        setTextCursor(moved);
    }
}

bool NoteTextView::refusesEdit() {
    if (isEditable()) {
        return false;
    }
    emit editRefused();
    return true;
}

void NoteTextView::wrapSelection(QStringView marker) {
    finishReplacement();
    if (refusesEdit()) {
        return;
    }
    const QTextCursor cursor = textCursor();
    const QString selected =
        lines_.text(cursor.selectionStart(), cursor.selectionEnd(), QStringLiteral("\n"));
    const qsizetype start = lines_.offsetOf(cursor.selectionStart());
    const MarkEdit mark =
        scrivloom::wrapSelection(start, lines_.offsetOf(cursor.selectionEnd()) - start, selected, marker);
    applyEdit(mark.edit, mark.caret);
}

void NoteTextView::boldText() {
    wrapSelection(kBoldMarker);
}

void NoteTextView::italicText() {
    wrapSelection(kItalicMarker);
}

void NoteTextView::indentLine(qsizetype position, IndentStyle style) {
    finishReplacement();
    if (refusesEdit()) {
        return;
    }
    if (swipePositive) {
        swipePositive();
    }
    const auto [start, line] = lineAt(position);
    TextEdit edit = scrivloom::indentLine(line, lines_.offsetOf(static_cast<int>(position)) - start, style);
    edit.location += start;
    applyEdit(edit);
    if (shouldMarkDirty) {
        shouldMarkDirty();
    }
}

void NoteTextView::outdentLine(qsizetype position) {
    finishReplacement();
    if (refusesEdit()) {
        return;
    }
    if (swipeNegative) {
        swipeNegative();
    }
    const auto [start, line] = lineAt(position);
    std::optional<TextEdit> edit =
        scrivloom::outdentLine(line, lines_.offsetOf(static_cast<int>(position)) - start);
    if (!edit) {
        return;
    }
    edit->location += start;
    applyEdit(*edit);
    if (shouldMarkDirty) {
        shouldMarkDirty();
    }
}

std::pair<qsizetype, QString> NoteTextView::lineAt(qsizetype position) const {
    const QTextBlock block = document()->findBlock(static_cast<int>(position));
    const QTextBlock first = lines_.lineStart(block);
    const QTextBlock last = lines_.lineEnd(block);
    return {lines_.offsetOf(first.position()),
            lines_.text(first.position(), last.position() + last.length() - 1, QStringLiteral("\n"))};
}

void NoteTextView::swipe(const QPoint& point, qreal horizontalDelta, Qt::KeyboardModifiers modifiers) {
    const int offset = characterIndexAt(point);
    if (horizontalDelta > 0) {
        outdentLine(offset);
    } else if (horizontalDelta < 0) {
        const IndentStyle style = modifiers.testFlag(Qt::ShiftModifier)     ? IndentStyle::DashItem
                                  : modifiers.testFlag(Qt::ControlModifier) ? IndentStyle::BulletItem
                                                                            : IndentStyle::Spaces;
        indentLine(offset, style);
    }
}

void NoteTextView::setWrapsText(bool wraps) {
    if (wrapsText() == wraps) {
        return;
    }
    setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

bool NoteTextView::wrapsText() const {
    return lineWrapMode() == QPlainTextEdit::WidgetWidth;
}

bool NoteTextView::showsInvisibleCharacters() const {
    return showsInvisibleCharacters_;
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

int NoteTextView::characterIndexAt(const QPoint& point) const {
    const QTextCursor cursor = cursorForPosition(point);
    int index = cursor.position();
    if (cursor.positionInBlock() > 0 && cursorRect(cursor).left() > point.x()) {
        --index;
    }
    return index;
}

std::optional<QString> NoteTextView::linkAt(const QPoint& point) {
    const int index = characterIndexAt(point);
    const QTextBlock block = document()->findBlock(index);
    if (!block.isValid()) {
        return std::nullopt;
    }
    const LinkSpan* link = scrivloom::linkAt(highlighter_->links(block), index - block.position());
    if (link == nullptr) {
        return std::nullopt;
    }
    return link->url;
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

void NoteTextView::keepShapesOfVisibleBlocks(const QTextBlock& first, const QTextBlock& last) {
    // A layout shapes its text again on every draw unless it keeps the
    // shapes, which costs memory: only the long blocks in view keep them, and
    // a block that left the view lets them go (it is laid out again, without
    // keeping them, when it is next needed).
    std::vector<int> kept;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (block.length() > kShapesKeptFromLength) {
            block.layout()->setCacheEnabled(true);
            kept.push_back(block.blockNumber());
        }
        if (block == last) {
            break;
        }
    }
    for (const int number : blocksKeepingShapes_) {
        const QTextBlock block = document()->findBlockByNumber(number);
        if (block.isValid() && std::find(kept.begin(), kept.end(), number) == kept.end() &&
            block.layout()->cacheEnabled()) {
            block.layout()->setCacheEnabled(false);
            block.layout()->clearLayout();
        }
    }
    blocksKeepingShapes_ = std::move(kept);
}

void NoteTextView::followLayout(QTextDocument* shown) {
    // Every document shown has one (the note's, one built aside, a
    // preview's); one shown before is followed still, and its changes
    // while it is put aside are not this view's to draw.
    if (auto* layout = qobject_cast<ScrivloomLayoutManager*>(shown->documentLayout())) {
        connect(layout, &ScrivloomLayoutManager::linesMoved, this, &NoteTextView::repaintLinesFrom,
                Qt::UniqueConnection);
        connect(layout, &ScrivloomLayoutManager::lineChanged, this, &NoteTextView::repaintChange,
                Qt::UniqueConnection);
    }
}

void NoteTextView::repaintLinesFrom(const QTextBlock& block) {
    // A document put aside meanwhile has no lines in view.
    if (block.document() != document()) {
        return;
    }
    QRect moved = viewport()->rect();
    moved.setTop(std::max(0, qFloor(blockBoundingGeometry(block).translated(contentOffset()).top()) - 1));
    repaintArea(moved);
}

void NoteTextView::repaintChange(const QTextBlock& block, int position) {
    if (block.document() != document()) {
        return;
    }
    QRectF shown = blockBoundingGeometry(block).translated(contentOffset());
    shown.setRight(std::max(shown.right(), qreal(viewport()->width())));
    repaintArea(changedArea(block, position, shown.adjusted(0, -1, 0, 1)));
}

void NoteTextView::repaintArea(const QRegion& area) {
    const QRegion shown = area & viewport()->rect();
    if (!shown.isEmpty()) {
        viewport()->update(shown);
        emit updateRequest(shown.boundingRect(), 0);
    }
}

void NoteTextView::drawInvisibleCharacters(const QRect& area, const QTextBlock& first,
                                           const QTextBlock& last) {
    QPainter painter(viewport());
    const QFont font = document()->defaultFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(namedColor(QStringLiteral("RulerText")).value_or(Qt::gray));
    // A mark is centred in the room of the character it stands for, and
    // starts where that room starts when it is wider than the room.
    const auto draw = [&](QChar mark, qreal from, qreal to, qreal baseline) {
        const qreal width = metrics.horizontalAdvance(mark);
        const qreal room = std::abs(to - from);
        const qreal left = std::min(from, to) + (room > width ? (room - width) / 2 : 0);
        painter.drawText(QPointF(left, baseline), QString(mark));
    };
    const QPointF offset = contentOffset();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QPointF origin = blockBoundingGeometry(block).translated(offset).topLeft();
        const QString text = block.text();
        const bool inTextOrder = !hasRightToLeft(text);
        for (int row = 0; row < layout->lineCount(); ++row) {
            const QTextLine line = layout->lineAt(row);
            const QRectF rect = line.rect().translated(origin);
            if (rect.bottom() < area.top() || rect.top() > area.bottom()) {
                continue;
            }
            int from = line.textStart();
            int to = line.textStart() + line.textLength();
            if (inTextOrder) {
                // Finding a character's place costs as much as the characters
                // before it in its row, so a long unwrapped row is measured
                // only across the area being drawn.
                from = std::max(from, line.xToCursor(area.left() - origin.x()) - 1);
                to = std::min(to, line.xToCursor(area.right() + 1 - origin.x()) + 1);
            } else if (line.textLength() > kLongestRowMarkedOutOfTextOrder) {
                continue;
            }
            const qreal baseline = origin.y() + line.y() + line.ascent();
            for (int i = from; i < to; ++i) {
                const QChar mark = invisibleCharacterMark(text[i]);
                if (!mark.isNull()) {
                    draw(mark, origin.x() + line.cursorToX(i), origin.x() + line.cursorToX(i + 1), baseline);
                }
            }
        }
        // The separator after a block stands for its line's break, or for the
        // whitespace a long line was cut at, or for nothing where it was cut
        // between two characters; the last block has none.
        const QTextBlock next = block.next();
        const bool silent = NoteLines::continuesLine(next) && NoteLines::joinedBy(next).isNull();
        if (next.isValid() && layout->lineCount() > 0 && !silent) {
            const QChar joined = NoteLines::joinedBy(next);
            const QTextLine end = layout->lineAt(layout->lineCount() - 1);
            const qreal x = origin.x() + end.cursorToX(static_cast<int>(text.size()));
            draw(invisibleCharacterMark(joined.isNull() ? QChar(u'\n') : joined), x, x,
                 origin.y() + end.y() + end.ascent());
        }
        if (block == last) {
            break;
        }
    }
}

void NoteTextView::paintEvent(QPaintEvent* event) {
    if (!keyInputReady_ && hasFocus() && !isReadOnly()) {
        // After the frame, which it must not hold up.
        QTimer::singleShot(0, this, &NoteTextView::readyKeyInput);
    }
    showsInvisibleCharacters_ = settings::showsInvisibleCharacters().get();
    const QTextBlock first = firstVisibleBlock();
    const QTextBlock last = lastVisibleBlock();
    keepShapesOfVisibleBlocks(first, last);
    distantLayouts_->shown(first, last, textCursor().block());
    highlighter_->highlight(first, last);
    QPlainTextEdit::paintEvent(event);
    if (showsInvisibleCharacters_) {
        drawInvisibleCharacters(event->rect(), first, last);
    }
    QPainter painter(viewport());
    caret_->paint(painter, event->region());
}

bool NoteTextView::asksToEdit(const QKeyEvent* event) {
    if (isDeletion(event)) {
        return true;
    }
    for (const QKeySequence::StandardKey edit :
         {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
          QKeySequence::InsertParagraphSeparator, QKeySequence::InsertLineSeparator}) {
        if (event->matches(edit)) {
            return true;
        }
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        return false;
    }
    const QString typed = event->text();
    return !typed.isEmpty() && (typed.front().isPrint() || typed.front() == u'\t');
}

void NoteTextView::keyPressEvent(QKeyEvent* event) {
    // A key acts on the whole note as the replacement left it: one typed
    // before a long note is all in would otherwise meet a read-only view and
    // be lost unseen.
    finishPuttingIn();
    // Alt with a letter names a menu, or nothing: it is never a character to
    // type. (AltGr, which does type characters, is no Alt modifier here.)
    if (event->modifiers().testFlag(Qt::AltModifier) && !event->modifiers().testFlag(Qt::ControlModifier) &&
        !event->text().isEmpty() && event->text()[0].isPrint()) {
        event->ignore();
        return;
    }
    if (isReadOnly() && asksToEdit(event)) {
        // A read-only view drops such keys without a sign; the person must
        // know that what they typed did not go in.
        event->accept();
        emit editRefused();
        return;
    }
    // A line break typed inside a long line must start a line of its own,
    // not another block of that line, and one typed in a line written with
    // another break gets the note's own.
    if ((lines_.hasJoinedBlocks() || lines_.hasOtherBreaks()) && !isReadOnly() &&
        event->matches(QKeySequence::InsertParagraphSeparator)) {
        QTextCursor cursor = textCursor();
        lines_.insertLineBreak(cursor);
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return;
    }
    stepOverSilentSeparator(event);
    const QTextCursor caret = textCursor();
    const int before = caret.position();
    const bool edits =
        isDeletion(event) || event->matches(QKeySequence::Cut) ||
        (!event->text().isEmpty() && (event->text()[0].isPrint() || event->text()[0] == u'\t'));
    if (edits && mayNeedMending(caret, event->text().size(), isDeletion(event)) && editAndMend(event)) {
        event->accept();
        return;
    }
    const std::optional<QTextBlockFormat> lost = NoteLines::formatLostByRemoving(caret);
    const int selectionStart = caret.selectionStart();
    const int revision = document()->revision();
    QPlainTextEdit::keyPressEvent(event);
    if (edits && document()->revision() != revision) {
        mendAfterEdit(lost, selectionStart);
    }
    // A move by one character that only crossed a silent separator moved
    // nowhere in the note: it goes on by one more.
    const bool movesByCharacter =
        event->matches(QKeySequence::MoveToNextChar) || event->matches(QKeySequence::MoveToPreviousChar) ||
        event->matches(QKeySequence::SelectNextChar) || event->matches(QKeySequence::SelectPreviousChar);
    const int after = textCursor().position();
    if (movesByCharacter && after != before && lines_.offsetOf(after) == lines_.offsetOf(before)) {
        QPlainTextEdit::keyPressEvent(event);
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        endTypingRun();
    }
}

bool NoteTextView::focusNextPrevChild(bool next) {
    return tabChangesFocus() && QPlainTextEdit::focusNextPrevChild(next);
}

void NoteTextView::inputMethodEvent(QInputMethodEvent* event) {
    finishPuttingIn();
    const std::optional<QTextBlockFormat> lost = NoteLines::formatLostByRemoving(textCursor());
    const int selectionStart = textCursor().selectionStart();
    const int revision = document()->revision();
    QPlainTextEdit::inputMethodEvent(event);
    if (document()->revision() != revision) {
        mendAfterEdit(lost, selectionStart);
    }
}

bool NoteTextView::isDeletion(const QKeyEvent* event) {
    return (event->key() == Qt::Key_Backspace && !event->modifiers().testFlag(Qt::ControlModifier)) ||
           event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteStartOfWord) ||
           event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteEndOfLine) ||
           event->matches(QKeySequence::DeleteCompleteLine);
}

bool NoteTextView::mayNeedMending(const QTextCursor& caret, qsizetype added, bool deletes) const {
    if (isReadOnly()) {
        return false;
    }
    if (NoteLines::formatLostByRemoving(caret)) {
        return true;
    }
    const QTextBlock first = document()->findBlock(caret.selectionStart());
    const QTextBlock last = document()->findBlock(caret.selectionEnd());
    // Removing a selection over several blocks, or a deletion at a block's
    // edge, joins blocks: the length they come to is not worth working out.
    const bool joins =
        first != last || (deletes && !caret.hasSelection() && (caret.atBlockStart() || caret.atBlockEnd()));
    return joins || first.length() - 1 + added > NoteLines::kLongestBlock;
}

void NoteTextView::stepOverSilentSeparator(QKeyEvent* event) {
    QTextCursor cursor = textCursor();
    if (isReadOnly() || cursor.hasSelection()) {
        return;
    }
    // Deleting a silent separator would only join two blocks: the key
    // deletes the character on the other side of it instead.
    const QTextBlock block = cursor.block();
    const bool backspace = event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier;
    if (backspace && cursor.atBlockStart() && NoteLines::continuesLine(block) &&
        NoteLines::joinedBy(block).isNull()) {
        cursor.setPosition(cursor.position() - 1);
        setTextCursor(cursor);
    } else if (event->matches(QKeySequence::Delete) && cursor.atBlockEnd() &&
               NoteLines::continuesLine(block.next()) && NoteLines::joinedBy(block.next()).isNull()) {
        cursor.setPosition(cursor.position() + 1);
        setTextCursor(cursor);
    }
}

bool NoteTextView::editAndMend(QKeyEvent* event) {
    const bool backspace = event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier;
    const bool forward = event->matches(QKeySequence::Delete);
    const bool cut = event->matches(QKeySequence::Cut);
    const bool types = !event->text().isEmpty() && !backspace && !forward && !cut &&
                       (event->text()[0].isPrint() || event->text()[0] == u'\t');
    if (!backspace && !forward && !cut && !types) {
        return false;
    }
    if (cut) {
        copy();
    }
    editSelectionAndMend([&](QTextCursor& cursor) {
        if (types) {
            cursor.insertText(event->text());
        } else if (cursor.hasSelection()) {
            cursor.removeSelectedText();
        } else if (backspace) {
            cursor.deletePreviousChar();
        } else if (forward) {
            cursor.deleteChar();
        }
    });
    return true;
}

void NoteTextView::editSelectionAndMend(const std::function<void(QTextCursor&)>& edit) {
    QTextCursor cursor = textCursor();
    const std::optional<QTextBlockFormat> lost = NoteLines::formatLostByRemoving(cursor);
    const int selectionStart = cursor.selectionStart();
    cursor.beginEditBlock();
    edit(cursor);
    if (lost) {
        lines_.putBackFormat(selectionStart, *lost);
    }
    lines_.cutLongBlock(cursor.block());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void NoteTextView::mendAfterEdit(const std::optional<QTextBlockFormat>& lost, int selectionStart) {
    const bool tooLong = textCursor().block().length() - 1 > NoteLines::kLongestBlock;
    if (!lost && !tooLong) {
        return;
    }
    QTextCursor step(document());
    step.beginEditBlock();
    if (lost) {
        lines_.putBackFormat(selectionStart, *lost);
    }
    lines_.cutLongBlock(textCursor().block());
    step.endEditBlock();
}

void NoteTextView::undo() {
    finishReplacement();
    QPlainTextEdit::undo();
    endTypingRun();
}

void NoteTextView::cut() {
    finishPuttingIn();
    // As Control+X cuts: the text edit's own cut would leave what remains
    // of the first line with the format, and so the break, of the last.
    if (isReadOnly() || !textCursor().hasSelection()) {
        return;
    }
    copy();
    editSelectionAndMend([](QTextCursor& cursor) { cursor.removeSelectedText(); });
}

void NoteTextView::selectAll() {
    finishPuttingIn();
    QPlainTextEdit::selectAll();
}

void NoteTextView::redo() {
    finishReplacement();
    QPlainTextEdit::redo();
    endTypingRun();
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
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // The whole of a note whose lines all end in "\n" is the text it holds
    // already.
    const bool held = coversWholeText(start, end) && lines_.lineBreak() == u"\n" && !lines_.hasOtherBreaks();
    auto* data = new QMimeData;
    data->setText(held ? string() : lines_.text(start, end, QStringLiteral("\n")));
    return data;
}

void NoteTextView::insertFromMimeData(const QMimeData* source) {
    // A paste goes into the whole note, which takes it once it is whole.
    finishPuttingIn();
    if (isReadOnly() || !source->hasText()) {
        return;
    }
    QTextCursor cursor = textCursor();
    lines_.insert(cursor, source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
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
    // A click acts on the whole note: the caret goes where it was clicked,
    // which the pieces still to come would push on when it is at the end of
    // those in so far, and a middle click pastes the primary selection,
    // which the text edit does only into a view that takes edits.
    finishPuttingIn();
    endTypingRun();
    dragStarted_ = false;
    const QTextCursor cursor = textCursor();
    if (event->button() == Qt::LeftButton && cursor.hasSelection()) {
        const int index = characterIndexAt(event->position().toPoint());
        if (index >= cursor.selectionStart() && index < cursor.selectionEnd()) {
            // Text leaves the note only as a copy; the view starts that drag
            // itself, as the default one would also offer to move it away.
            pressInSelection_ = event->position().toPoint();
            event->accept();
            return;
        }
    }
    pressInSelection_.reset();
    QPlainTextEdit::mousePressEvent(event);
}

void NoteTextView::contextMenuEvent(QContextMenuEvent* event) {
    // The edits the menu offers are those of the whole note, which a view
    // read-only while the note comes in would leave out.
    finishPuttingIn();
    // The standard menu, whose Undo and Redo end a typing run as their keys do.
    QMenu* menu = createStandardContextMenu(event->pos());
    for (QAction* action : menu->actions()) {
        if (action->objectName() == u"edit-undo" || action->objectName() == u"edit-redo") {
            connect(action, &QAction::triggered, this, &NoteTextView::endTypingRun);
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void NoteTextView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (pressInSelection_) {
        if ((point - *pressInSelection_).manhattanLength() >= QApplication::startDragDistance()) {
            pressInSelection_.reset();
            dragStarted_ = true;
            auto* drag = new QDrag(this);
            drag->setMimeData(createMimeDataFromSelection());
            drag->exec(Qt::CopyAction);
        }
        return;
    }
    QPlainTextEdit::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton) {
        viewport()->setCursor(linkAt(point) ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
}

void NoteTextView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (pressInSelection_) {
        pressInSelection_.reset();
        setTextCursor(cursorForPosition(point));
        return;
    }
    QPlainTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && !dragStarted_ && !textCursor().hasSelection()) {
        if (const std::optional<QString> link = linkAt(point)) {
            platform::Workspace::shared().openURL(QUrl(*link));
        }
    }
}

void NoteTextView::dragEnterEvent(QDragEnterEvent* event) {
    // Drags that start in this application (text of the note itself) are
    // refused; files from outside are copied in when a delegate takes them.
    if (event->source() != nullptr || dragDelegate == nullptr || !event->mimeData()->hasUrls() ||
        !event->possibleActions().testFlag(Qt::CopyAction)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void NoteTextView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() != nullptr || dragDelegate == nullptr || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void NoteTextView::dropEvent(QDropEvent* event) {
    if (dragDelegate == nullptr || event->source() != nullptr) {
        event->ignore();
        return;
    }
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            dragDelegate->handleDrop(url);
        }
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

bool NoteTextView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::SwipeNativeGesture) {
            swipe(gesture->position().toPoint(), gesture->delta().x(), gesture->modifiers());
            return true;
        }
    }
    return QPlainTextEdit::viewportEvent(event);
}

}  // namespace scrivloom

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
#include "Application/Editor/DistantLayouts.h"
#include "Application/Editor/NamedColors.h"
#include "Application/Editor/NoteHighlighter.h"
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

NoteTextView::NoteTextView(QWidget* parent) : NoteTextView(*new Note, parent) {
    // The note is the view's own, let go with it.
    note_->setParent(this);
}

NoteTextView::NoteTextView(Note& note, QWidget* parent) : QPlainTextEdit(parent), note_(&note) {
    setDocument(note_->document());
    highlighter_ = noteHighlighter_ = new NoteHighlighter(note_->document());
    followNote();
    followLayout(note_->document());
    distantLayouts_ = new DistantLayouts(this);

    setCursorWidth(0);  // the view draws its own, wider caret
    caret_ = new WideCaret(*this);
    setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    applyStyles();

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

NoteTextView::~NoteTextView() {
    // The preview's documents are the view's; the note's stays with the note.
    if (preview_) {
        delete preview_->document();
    }
}

void NoteTextView::followNote() {
    connect(note_, &Note::heldChanged, this, [this](bool held) {
        // Typing is a change too: keys must not reach the covered text,
        // where the person cannot see them and the new order would write
        // over them.
        setEnabled(!held);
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
    connect(note_, &Note::aboutToReplaceDocument, this, [this] {
        if (!preview_) {
            placeBeforeReplacing_ = shownPlace();
        }
    });
    connect(note_, &Note::documentReplaced, this, [this] {
        noteHighlighter_ = new NoteHighlighter(note_->document());
        noteHighlighter_->setDetectsLinks(highlighter_->detectsLinks());
        if (!preview_) {
            highlighter_ = noteHighlighter_;
            showDocument(note_->document());
            showPlace(placeBeforeReplacing_);
        }
    });
}

void NoteTextView::addEditingAction(const QString& title, const QKeySequence& shortcut,
                                    std::function<void()> run) {
    auto* action = new QAction(title, this);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    addAction(action);
    editingActions_.append(action);
}

NoteLines& NoteTextView::lines() {
    return preview_ ? preview_->lines() : note_->lines();
}

const NoteLines& NoteTextView::lines() const {
    return preview_ ? preview_->lines() : note_->lines();
}

ScrivloomLayoutManager& NoteTextView::layoutManager() const {
    return *static_cast<ScrivloomLayoutManager*>(document()->documentLayout());
}

QString NoteTextView::textIn(qsizetype start, qsizetype length) const {
    if (!preview_) {
        return note_->textIn(start, length);
    }
    NoteLines& shown = preview_->lines();
    return shown.text(shown.positionOf(start), shown.positionOf(start + length), shown.lineBreak());
}

bool NoteTextView::isLoading() const {
    return preview_ ? preview_->isLoading() : note_->isLoading();
}

int NoteTextView::lineCountWhenLoaded() const {
    return preview_ ? preview_->lineCount() : note_->lineCountWhenLoaded();
}

void NoteTextView::setEditable(bool editable) {
    editable_ = editable;
    showEditable();
}

void NoteTextView::showEditable() {
    const bool readOnly = isLoading() || !editable_;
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
    return {lines().offsetOf(caret.anchor()), lines().offsetOf(caret.position()), top.blockNumber(),
            verticalScrollBar()->value() - top.firstLineNumber(), horizontalScrollBar()->value()};
}

void NoteTextView::showPlace(const ShownPlace& place) {
    QTextCursor caret(document());
    caret.setPosition(lines().positionOf(place.anchor));
    caret.setPosition(lines().positionOf(place.position), QTextCursor::KeepAnchor);
    setTextCursor(caret);
    // The view lays the document out anew at its width; the top block is
    // laid out first, as a wrapped one takes several rows.
    const QTextBlock top = document()->findBlockByNumber(place.topBlock);
    layoutManager().blockBoundingRect(top);
    verticalScrollBar()->setValue(top.firstLineNumber() + place.topRow);
    horizontalScrollBar()->setValue(place.horizontalScroll);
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
    highlighter_ = preview_->highlighter();
    note_->setPreviewShown(true);
    showDocument(preview_->document());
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
    highlighter_ = preview_->highlighter();
    showDocument(preview_->document());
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
    highlighter_ = noteHighlighter_;
    showDocument(note_->document());
    delete preview->document();
    showPlace(preview->notePlace());
    showEditable();
}

void NoteTextView::finishPuttingIn() {
    note_->finishPuttingIn();
    showWholePreview();
}

void NoteTextView::showDocument(QTextDocument* shown) {
    // Shapes are kept by block number, which names other blocks in the other
    // document: all of them are let go.
    keepShapesOfVisibleBlocks({}, {});
    const qreal tabStops = tabStopDistance();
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
        target = lines().lineBlock(static_cast<int>(std::min<qsizetype>(line, lines().lineCount())));
    }
    setTextCursor(QTextCursor(target));
    ensureCursorVisible();
}

void NoteTextView::applyEdit(const TextEdit& edit, std::optional<qsizetype> caret) {
    // An edit is an undo step of the whole note.
    finishPuttingIn();
    QTextCursor cursor(document());
    cursor.setPosition(lines().positionOf(edit.location));
    cursor.setPosition(lines().positionOf(edit.location + edit.length), QTextCursor::KeepAnchor);
    lines().insert(cursor, edit.text);
    if (caret) {
        QTextCursor moved(document());
        moved.setPosition(lines().positionOf(*caret));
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
    note_->finishReplacement();
    if (refusesEdit()) {
        return;
    }
    const QTextCursor cursor = textCursor();
    const QString selected =
        lines().text(cursor.selectionStart(), cursor.selectionEnd(), QStringLiteral("\n"));
    const qsizetype start = lines().offsetOf(cursor.selectionStart());
    const MarkEdit mark =
        scrivloom::wrapSelection(start, lines().offsetOf(cursor.selectionEnd()) - start, selected, marker);
    applyEdit(mark.edit, mark.caret);
}

void NoteTextView::boldText() {
    wrapSelection(kBoldMarker);
}

void NoteTextView::italicText() {
    wrapSelection(kItalicMarker);
}

void NoteTextView::indentLine(qsizetype position, IndentStyle style) {
    note_->finishReplacement();
    if (refusesEdit()) {
        return;
    }
    if (swipePositive) {
        swipePositive();
    }
    const auto [start, line] = lineAt(position);
    TextEdit edit = scrivloom::indentLine(line, lines().offsetOf(static_cast<int>(position)) - start, style);
    edit.location += start;
    applyEdit(edit);
    if (shouldMarkDirty) {
        shouldMarkDirty();
    }
}

void NoteTextView::outdentLine(qsizetype position) {
    note_->finishReplacement();
    if (refusesEdit()) {
        return;
    }
    if (swipeNegative) {
        swipeNegative();
    }
    const auto [start, line] = lineAt(position);
    std::optional<TextEdit> edit =
        scrivloom::outdentLine(line, lines().offsetOf(static_cast<int>(position)) - start);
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
    const QTextBlock first = lines().lineStart(block);
    const QTextBlock last = lines().lineEnd(block);
    return {lines().offsetOf(first.position()),
            lines().text(first.position(), last.position() + last.length() - 1, QStringLiteral("\n"))};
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
    if ((lines().hasJoinedBlocks() || lines().hasOtherBreaks()) && !isReadOnly() &&
        event->matches(QKeySequence::InsertParagraphSeparator)) {
        QTextCursor cursor = textCursor();
        lines().insertLineBreak(cursor);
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
    if (movesByCharacter && after != before && lines().offsetOf(after) == lines().offsetOf(before)) {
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
        lines().putBackFormat(selectionStart, *lost);
    }
    lines().cutLongBlock(cursor.block());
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
        lines().putBackFormat(selectionStart, *lost);
    }
    lines().cutLongBlock(textCursor().block());
    step.endEditBlock();
}

void NoteTextView::undo() {
    note_->finishReplacement();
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
    note_->finishReplacement();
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
    const bool held = !preview_ && start == 0 && end >= document()->characterCount() - 1 &&
                      lines().lineBreak() == u"\n" && !lines().hasOtherBreaks();
    auto* data = new QMimeData;
    data->setText(held ? note_->text() : lines().text(start, end, QStringLiteral("\n")));
    return data;
}

void NoteTextView::insertFromMimeData(const QMimeData* source) {
    // A paste goes into the whole note, which takes it once it is whole.
    finishPuttingIn();
    if (isReadOnly() || !source->hasText()) {
        return;
    }
    QTextCursor cursor = textCursor();
    lines().insert(cursor, source->text());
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

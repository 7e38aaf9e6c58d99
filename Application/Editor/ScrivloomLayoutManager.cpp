#include "Application/Editor/ScrivloomLayoutManager.h"

#include <QtGui/private/qabstracttextdocumentlayout_p.h>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>

#include "Application/Editor/DistantLayouts.h"

namespace scrivloom {

// The fields the plain-text layout keeps after those of its base, in the
// order the library declares them: the width lines are laid out at, the
// widest line's width and block, the blocks at the last edit, the view laid
// out for, whether it holds back its signals, the caret's width, the
// layouts' flags. Reached only once the constructor found them where they
// are expected.
struct PlainLayoutFields : QAbstractTextDocumentLayoutPrivate {
    qreal width;
    qreal maximumWidth;
    int maximumWidthBlockNumber;
    int blockCount;
    void* mainView;
    bool blockUpdate;
    bool blockDocumentSizeChanged;
    int cursorWidth;
    int textLayoutFlags;
};

namespace {

// The share of the extra height that goes above the text.
constexpr qreal kSpaceAbove = 0.6;
// The widest line a layout keeps (its fixed-point limit).
constexpr qreal kWidestLine = qreal(INT_MAX / 256);

}  // namespace

ScrivloomLayoutManager::ScrivloomLayoutManager(QTextDocument* document) : QPlainTextDocumentLayout(document) {
    auto* fields = static_cast<PlainLayoutFields*>(
        static_cast<QAbstractTextDocumentLayoutPrivate*>(QObjectPrivate::get(this)));
    // A new layout has no width, the first block as the widest, one block,
    // no view, and a caret one pixel wide, which follows setCursorWidth.
    const bool fresh =
        fields->width == 0 && fields->maximumWidth == 0 && fields->maximumWidthBlockNumber == 0 &&
        fields->blockCount == 1 && fields->mainView == nullptr && !fields->blockUpdate &&
        !fields->blockDocumentSizeChanged && fields->cursorWidth == 1 && fields->textLayoutFlags == 0;
    setCursorWidth(3);
    const bool follows = fields->cursorWidth == 3;
    setCursorWidth(1);
    if (fresh && follows) {
        fields_ = fields;
    }
}

bool ScrivloomLayoutManager::takeWidth(qreal width) {
    if (fields_ == nullptr) {
        return false;
    }
    fields_->width = fields_->maximumWidth = width;
    // No line is known to be the widest at the new width: the base would
    // otherwise look for the widest over every line as soon as the one it
    // knew is laid out narrower.
    fields_->maximumWidthBlockNumber = -1;
    return true;
}

bool ScrivloomLayoutManager::showInPlaceOf(const ScrivloomLayoutManager& shown, QPlainTextEdit& view,
                                           qreal width, const std::function<void()>& show) {
    // The base keeps the view it lays out for as that view's own private
    // part: the one the view shows now must name it, or this one could not
    // be made to name it as the base would.
    if (shown.fields_ == nullptr || shown.fields_->mainView != QObjectPrivate::get(&view)) {
        return false;
    }
    return keepRowsWhile(view, width, show);
}

bool ScrivloomLayoutManager::keepRowsWhile(QPlainTextEdit& view, qreal width,
                                           const std::function<void()>& change) {
    void* viewPart = QObjectPrivate::get(&view);
    if (fields_ == nullptr || (fields_->mainView != nullptr && fields_->mainView != viewPart)) {
        return false;
    }
    takeWidth(width);
    // A layout already laid out for another view at a width not narrower
    // than the view's is not laid out anew by the view: while the change
    // runs, this layout stands for such a view (it is never one); then it
    // lays out for the view, as the base would have it.
    fields_->mainView = fields_;
    change();
    fields_->mainView = viewPart;
    return true;
}

bool ScrivloomLayoutManager::takeWrapMode(QTextOption::WrapMode mode) {
    if (fields_ == nullptr) {
        return false;
    }
    QTextOption option = document()->defaultTextOption();
    if (option.wrapMode() != mode) {
        option.setWrapMode(mode);
        takingWrapMode_ = true;
        document()->setDefaultTextOption(option);
        takingWrapMode_ = false;
    }
    return true;
}

std::optional<qreal> ScrivloomLayoutManager::width() const {
    if (fields_ == nullptr) {
        return std::nullopt;
    }
    return fields_->width;
}

qreal ScrivloomLayoutManager::lineWidth() const {
    // The base lays each line out as wide as the width less the margins (and
    // the mark of a line break, where those are shown).
    qreal width = fields_->width > 0 ? fields_->width : qreal(INT_MAX);
    width -= 2 * document()->documentMargin();
    if (document()->defaultTextOption().flags().testFlag(
            QTextOption::AddSpaceForLineAndParagraphSeparators)) {
        width -= QFontMetrics(document()->defaultFont()).horizontalAdvance(QChar(0x21B5));
    }
    return std::clamp(width, qreal(0), kWidestLine);
}

bool ScrivloomLayoutManager::laidOutAtWidth(const QTextLayout& layout) const {
    return std::abs(layout.lineAt(0).width() - lineWidth()) < 0.5 &&
           layout.textOption().wrapMode() == document()->defaultTextOption().wrapMode();
}

int ScrivloomLayoutManager::estimatedRows(const QTextBlock& block) const {
    if (!block.isVisible()) {
        return 0;
    }
    // Wrapping may have been turned off since the width was taken.
    if (document()->defaultTextOption().wrapMode() == QTextOption::NoWrap) {
        return 1;
    }
    const qreal perCharacter = laidOutCharacters_ > 0
                                   ? laidOutWidth_ / qreal(laidOutCharacters_)
                                   : QFontMetricsF(document()->defaultFont()).averageCharWidth();
    const qreal space = wrappedRows_ > 0 ? wrappedSpace_ / qreal(wrappedRows_) : qreal(0);
    const qreal width = lineWidth() - space;
    const qreal text = qreal(block.length() - 1) * perCharacter;
    // Each row but the last leaves that space at its end.
    return width > 0 ? std::max(1, int(std::ceil((text - space) / width))) : 1;
}

void ScrivloomLayoutManager::dropLinesAtOtherWidth(const QTextBlock& block) const {
    if (fields_ == nullptr || !DistantLayouts::holdsLayout(block)) {
        return;
    }
    QTextLayout* layout = block.layout();
    if (layout->lineCount() > 0 && !laidOutAtWidth(*layout)) {
        layout->clearLayout();
    }
}

QTextBlock ScrivloomLayoutManager::layOutAtWidth(QTextBlock from, int characters) {
    if (fields_ == nullptr) {
        return {};
    }
    // Without wrapping every line is one row: no line need be laid out.
    const bool exact = document()->characterCount() <= laidOutUpTo &&
                       document()->defaultTextOption().wrapMode() != QTextOption::NoWrap;
    const bool held = fields_->blockDocumentSizeChanged;
    fields_->blockDocumentSizeChanged = true;
    bool rowsChanged = false;
    QTextBlock block = from;
    for (int work = 0; block.isValid() && work < characters; block = block.next()) {
        const bool hadLines = DistantLayouts::holdsLayout(block) && block.layout()->lineCount() > 0;
        // Passing over a block, or estimating its rows, costs about as much
        // as laying out a character.
        ++work;
        if (hadLines && laidOutAtWidth(*block.layout())) {
            continue;
        }
        const int rows = block.lineCount();
        if (exact) {
            blockBoundingRect(block);
            work += block.length();
            if (!hadLines && block.userData() == nullptr) {
                DistantLayouts::letGoOfLayout(block);
            }
        } else {
            if (hadLines) {
                block.layout()->clearLayout();
            }
            block.setLineCount(estimatedRows(block));
        }
        rowsChanged = rowsChanged || block.lineCount() != rows;
    }
    fields_->blockDocumentSizeChanged = held;
    // Told even where the rows moved between lines and their sum stayed: the
    // view's scroll position follows the rows above its first line.
    if (rowsChanged && !held) {
        emit documentSizeChanged(documentSize());
    }
    return block;
}

qreal ScrivloomLayoutManager::lineHeight() const {
    return lineHeightMultiple * fontHeight();
}

QRectF ScrivloomLayoutManager::blockBoundingRect(const QTextBlock& block) const {
    // The base lays the block out when it has to, with its lines stacked at
    // their natural height from 0; they are then moved into their rows. The
    // rows follow only from the lines' heights, so moving them again on
    // every call puts them where they already are.
    dropLinesAtOtherWidth(block);
    const bool laysOut =
        block.isValid() && (!DistantLayouts::holdsLayout(block) || block.layout()->lineCount() == 0);
    if (laysOut && document()->defaultFont() != measuredFont_) {
        // What was measured in another font says nothing of this one.
        measuredFont_ = document()->defaultFont();
        laidOutCharacters_ = wrappedRows_ = 0;
        laidOutWidth_ = wrappedSpace_ = 0;
    }
    const QRectF natural = QPlainTextDocumentLayout::blockBoundingRect(block);
    if (!block.isValid() || !block.isVisible() || block.layout()->lineCount() == 0) {
        return natural;
    }
    QTextLayout* layout = block.layout();
    const qreal fontHeight = this->fontHeight();
    const qreal height = lineHeightMultiple * fontHeight;
    const qreal above = (height - fontHeight) * kSpaceAbove;
    qreal top = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine line = layout->lineAt(i);
        const qreal row = std::max(height, line.height());
        // A line too tall for the space left below `above` rises as far as
        // it must to stay inside its row, so that it never reaches into the
        // row below, where clicks and the next line belong.
        line.setPosition(QPointF(line.x(), top + std::min(above, row - line.height())));
        top += row;
        if (laysOut) {
            laidOutWidth_ += line.naturalTextWidth();
            // A row that wraps ends before the width, where the next word
            // did not fit.
            if (i + 1 < layout->lineCount() && line.width() > 0) {
                wrappedSpace_ += std::max(qreal(0), line.width() - line.naturalTextWidth());
                ++wrappedRows_;
            }
        }
    }
    if (laysOut) {
        laidOutCharacters_ += block.length() - 1;
    }
    if (!block.next().isValid()) {
        top += document()->documentMargin();
    }
    return QRectF(natural.topLeft(), QSizeF(natural.width(), top));
}

qreal ScrivloomLayoutManager::fontHeight() const {
    const QFont font = document()->defaultFont();
    if (fontHeight_ < 0 || font != heightFont_) {
        heightFont_ = font;
        fontHeight_ = QFontMetricsF(font).height();
    }
    return fontHeight_;
}

void ScrivloomLayoutManager::documentChanged(int from, int charsRemoved, int charsAdded) {
    if (takingWrapMode_) {
        return;
    }
    // The base tells what an edit changed by its signals: the whole of the
    // one line when the others stay where they were, else the whole
    // document. They are held back while it lays the edit out, and told
    // here with where the edit began and the lines that moved.
    const QTextBlock first = document()->findBlock(from);
    const bool oneBlock = first == document()->findBlock(std::max(0, from + charsRemoved + charsAdded - 1)) &&
                          document()->blockCount() == blocks_;
    const qreal height = oneBlock && first.isValid() ? blockBoundingRect(first).height() : 0;
    const QSizeF size = documentSize();
    {
        const QSignalBlocker held(this);
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    }
    const bool blocksChanged = document()->blockCount() != blocks_;
    blocks_ = document()->blockCount();
    if (blocksChanged || documentSize() != size) {
        emit documentSizeChanged(documentSize());
    }
    if (oneBlock && first.isValid() && blockBoundingRect(first).height() == height) {
        emit lineChanged(first, from);
    } else {
        emit linesMoved(first.isValid() ? first : document()->firstBlock());
    }
}

}  // namespace scrivloom

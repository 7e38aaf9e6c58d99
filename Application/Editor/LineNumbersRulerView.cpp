#include "Application/Editor/LineNumbersRulerView.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <algorithm>
#include <cmath>

#include "Application/Editor/NamedColors.h"
#include "Application/Editor/NoteTextView.h"
#include "Application/Editor/ScrivloomLayoutManager.h"

namespace scrivloom {
namespace {

constexpr qreal kLabelPointSize = 12;
// Space beside the digits, and between the numbers and the divider.
constexpr qreal kPadding = 8;
constexpr qreal kGapBeforeDivider = 2;

int digitsOf(int number) {
    int digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace

LineNumbersRulerView::LineNumbersRulerView(NoteTextView* client) : QWidget(client), client_(client) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(kLabelPointSize);
    font.setWeight(QFont::Normal);
    applyAppearance(false);

    watchDocument();
    // A preview's lines are numbered while it is shown, the note's after it.
    connect(client, &NoteTextView::documentReplaced, this, [this] {
        if (!noteSwapping_) {
            followNewDocument();
        }
    });
    // While the note's document is swapped (a long note's whole document in
    // place of its first lines, a result built aside, an undo across one),
    // the view's caret and top pass over a document not shown yet: the
    // numbers are measured and drawn once it shows the note's place in it,
    // only those that moved or changed (none, once a long note is whole).
    connect(&client->note(), &Note::aboutToReplaceDocument, this, [this] { noteSwapping_ = true; });
    connect(&client->note(), &Note::documentReplaced, this, [this] {
        noteSwapping_ = false;
        followNewDocument();
    });
    // A scroll moves the numbers with the text; anything else the text view
    // draws anew may have changed some of them, and only those are drawn.
    connect(client, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int dy) {
        if (noteSwapping_) {
            return;
        }
        if (dy != 0) {
            scroll(0, dy);
            shown_ = visibleLabels();
        } else {
            repaintChangedLabels();
        }
    });
    // The note's lines while a long replacement is made in slices are the
    // old and the new in part: the ruler keeps its width until all are in,
    // rather than narrow and widen again, each time laying out the note anew.
    connect(&client->note(), &Note::replacementMade, this, &LineNumbersRulerView::updateThickness);
    // While a preview or the note is being swapped in, the cursor moves over
    // a document the ruler has not measured yet; widening then would lay the
    // text out anew before the view restores its scroll. The swap measures
    // once it is done.
    connect(client, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (noteSwapping_) {
            return;
        }
        const bool numbered = numbersTheEmptyLastLine();
        if (numbered != emptyLastLineNumbered_) {
            emptyLastLineNumbered_ = numbered;
            if (client_->document()->blockCount() == measuredBlocks_) {
                updateThickness();
            }
            update();
        }
    });
    client->installEventFilter(this);
    measuredBlocks_ = client->document()->blockCount();
    thickness_ = ruleThickness();
    place();
}

void LineNumbersRulerView::watchDocument() {
    disconnect(documentChanges_);
    // The line count changes with the block count, or while it stays when
    // an edit reaches the last block (typing on the empty line after a final
    // line break). Counting lines can walk the whole note, so other edits
    // are not measured again, and the measuring waits until the edit is
    // whole (a long line is cut into blocks in several steps).
    documentChanges_ = connect(client_->document(), &QTextDocument::contentsChange, this,
                               [this](int position, int, int added) {
                                   QTextDocument* document = client_->document();
                                   if (!measurePending_ && !client_->isReplacing() &&
                                       (document->blockCount() != measuredBlocks_ ||
                                        position + added >= document->lastBlock().position())) {
                                       measurePending_ = true;
                                       QMetaObject::invokeMethod(
                                           this,
                                           [this] {
                                               measurePending_ = false;
                                               updateThickness();
                                           },
                                           Qt::QueuedConnection);
                                   }
                               });
}

void LineNumbersRulerView::followNewDocument() {
    watchDocument();
    updateThickness();
    emptyLastLineNumbered_ = numbersTheEmptyLastLine();
    repaintChangedLabels();
}

void LineNumbersRulerView::applyAppearance(bool inverted) {
    const bool dark = isDarkAppearance() != inverted;
    textColor = namedColor(QStringLiteral("RulerText"), dark).value_or(Qt::gray);
    backgroundColor = namedColor(QStringLiteral("RulerBackground"), dark).value_or(Qt::white);
    update();
}

int LineNumbersRulerView::lineCount() const {
    // A note still loading gets the width of its whole text at once, so
    // that the text does not move right as the pieces come in.
    return client_ != nullptr ? client_->lineCountWhenLoaded() : 0;
}

bool LineNumbersRulerView::numbersTheEmptyLastLine() const {
    if (client_ == nullptr || client_->isReplacing()) {
        return false;
    }
    const QTextBlock last = client_->document()->lastBlock();
    return last.blockNumber() > 0 && last.length() <= 1 && !NoteLines::continuesLine(last) &&
           client_->textCursor().block() == last;
}

int LineNumbersRulerView::numberedLines() const {
    return lineCount() + (numbersTheEmptyLastLine() ? 1 : 0);
}

int LineNumbersRulerView::ruleThickness() const {
    const int lines = numberedLines();
    const int digits = lines > 0 ? digitsOf(lines) : 1;
    const qreal width = std::ceil(QFontMetricsF(font).horizontalAdvance(u'0') * digits + kPadding);
    return std::max(10, static_cast<int>(width));
}

void LineNumbersRulerView::updateThickness() {
    measuredBlocks_ = client_ != nullptr ? client_->document()->blockCount() : 0;
    const int thickness = ruleThickness();
    if (thickness != thickness_) {
        thickness_ = thickness;
        place();
    }
}

void LineNumbersRulerView::place() {
    if (client_ == nullptr) {
        return;
    }
    const bool shown = !isHidden();
    client_->setViewportMargins(shown ? thickness_ : 0, 0, 0, 0);
    const QRect contents = client_->contentsRect();
    setGeometry(contents.left(), contents.top(), thickness_, contents.height());
    update();
}

void LineNumbersRulerView::setVisible(bool visible) {
    QWidget::setVisible(visible);
    place();
}

QSize LineNumbersRulerView::sizeHint() const {
    return {thickness_, 0};
}

std::vector<LineNumbersRulerView::Label> LineNumbersRulerView::visibleLabels() const {
    std::vector<Label> labels;
    if (client_ == nullptr) {
        return labels;
    }
    const int lines = numberedLines();
    const QFontMetricsF metrics(font);
    const qreal rowHeight = client_->layoutManager().lineHeight();
    const qreal dividerX = width() - 1;
    const QPointF offset = client_->contentOffset();
    const QTextBlock first = client_->firstVisibleBlock();
    // The last lines of a long note loading are numbered as in the whole
    // note, after the lines still to come.
    const QTextBlock lastLines = client_->isPreviewing() ? QTextBlock() : client_->note().linesToComeBefore();
    // A block that goes on a long line gets no number, like the second row
    // of a wrapped line.
    int number = first.isValid() ? client_->lineNumberOf(first) - 1 : 0;
    if (first.isValid() && NoteLines::continuesLine(first)) {
        ++number;
    }
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const QRectF geometry = client_->blockBoundingGeometry(block).translated(offset);
        if (geometry.top() > height()) {
            break;
        }
        if (block == lastLines) {
            number = client_->lineNumberOf(block) - 1;
        }
        if (NoteLines::continuesLine(block)) {
            continue;
        }
        if (++number > lines) {
            break;
        }
        const QTextLayout* layout = block.layout();
        const qreal row =
            layout->lineCount() > 0 ? std::max(rowHeight, layout->lineAt(0).height()) : rowHeight;
        const QString text = QString::number(number);
        const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
        labels.push_back({number, QRectF(QPointF(dividerX - size.width() - kGapBeforeDivider,
                                                 geometry.top() + (row - size.height()) * 0.5),
                                         size)});
    }
    return labels;
}

void LineNumbersRulerView::repaintChangedLabels() {
    if (isHidden()) {
        return;
    }
    std::vector<Label> labels = visibleLabels();
    QRegion changed;
    // A number is drawn a few pixels beyond its rectangle at most.
    const auto gone = [this, &changed](const std::vector<Label>& from, const std::vector<Label>& to) {
        for (const Label& label : from) {
            if (std::none_of(to.begin(), to.end(), [&label](const Label& other) {
                    return other.number == label.number && other.rect == label.rect;
                })) {
                changed += QRect(0, static_cast<int>(std::floor(label.rect.top())) - 4, width(),
                                 static_cast<int>(std::ceil(label.rect.height())) + 8);
            }
        }
    };
    gone(shown_, labels);
    gone(labels, shown_);
    shown_ = std::move(labels);
    if (!changed.isEmpty()) {
        update(changed);
    }
}

bool LineNumbersRulerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void LineNumbersRulerView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), backgroundColor);
    painter.fillRect(QRectF(width() - 1, 0, 1, height()), backgroundColor.darker(111));
    painter.setFont(font);
    painter.setPen(textColor);
    const std::vector<Label> labels = visibleLabels();
    if (event->rect().contains(rect())) {
        shown_ = labels;
    }
    for (const Label& label : labels) {
        if (label.rect.adjusted(-4, -4, 4, 4).intersects(event->rect())) {
            painter.drawText(label.rect, Qt::AlignRight | Qt::AlignVCenter, QString::number(label.number));
        }
    }
}

}  // namespace scrivloom

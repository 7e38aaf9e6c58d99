/*
 * Shows a note's paragraphs as rows of a list view that the user reorders by dragging one row into
 * a gap between others. ReorderTableModel reads rows straight from the controller's paragraphs_
 * and hands each drop to acceptDrop, which moves the paragraph, repairs line endings and resets
 * the model. ParagraphTableCellView paints each row's highlighted text from cellText and sizes
 * rows by their wrapped height, or by one font line when lines are not wrapped. Paragraphs given
 * to setParagraphs reach the view through reloadData, which also applies the wrap setting.
 */
#include "Application/Editor/ReorderTextViewController.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cmath>

#include "Application/Commands/Settings.h"
#include "Application/Editor/Highlighting.h"
#include "Application/Editor/Styles.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/ItemViewRows.h"
#include "Platform/Text/AttributedTextLayout.h"

namespace scrivloom {

namespace {

// The length of the paragraph break that ends `paragraph`, 0 without one.
qsizetype breakLength(const QString& paragraph) {
    // Checked first so that a CRLF counts as one break of length 2 rather than a lone LF.
    if (paragraph.endsWith(QLatin1String("\r\n"))) {
        return 2;
    }
    if (paragraph.isEmpty()) {
        return 0;
    }
    // A single LF, CR, Unicode paragraph separator or next-line character is a break of length 1.
    const QChar last = paragraph.back();
    return last == QLatin1Char('\n') || last == QLatin1Char('\r') || last == QChar(0x2029) ||
                   last == QChar(0x0085)
               ? 1
               : 0;
}

QString trimmedOfLineEndings(const QString& paragraph) {
    // Strips breaks from both ends but keeps those inside: "\n\nabc\r\n\n" loses its two leading
    // LFs, then "\n" and "\r\n" from the end, leaving "abc".
    qsizetype start = 0;
    while (start < paragraph.size() &&
           (paragraph[start] == QLatin1Char('\n') || paragraph[start] == QLatin1Char('\r') ||
            paragraph[start] == QChar(0x2029) || paragraph[start] == QChar(0x0085))) {
        ++start;
    }
    QString rest = paragraph.mid(start);
    while (const qsizetype length = breakLength(rest)) {
        rest.chop(length);
    }
    return rest;
}

}  // namespace

const QString ReorderTextViewController::kRowMimeType =
    QStringLiteral("application/x-scrivloom-paragraph-row");

// The paragraphs as rows that drag and drop between one another.
class ReorderTableModel : public QAbstractListModel {
public:
    explicit ReorderTableModel(ReorderTextViewController& owner)
        : QAbstractListModel(&owner), owner_(owner) {}

    int rowCount(const QModelIndex& parent) const override {
        // A list model has rows only at the root.
        return parent.isValid() ? 0 : int(owner_.paragraphs().size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // A row past the current paragraph count gives no data.
        if (!index.isValid() || index.row() >= rowCount({})) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            // The plain text is what the model offers; painting uses the highlighted cellText
            // instead.
            return trimmedOfLineEndings(owner_.paragraphs()[index.row()]);
        }
        if (role == Qt::FontRole) {
            return Styles::shared().font().toQFont();
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Rows are dragged but never dropped onto: only the gaps between them take a drop.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                               : Qt::ItemIsDropEnabled;
    }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override { return {ReorderTextViewController::kRowMimeType}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override {
        if (indexes.isEmpty()) {
            return nullptr;
        }
        const int row = indexes.first().row();
        // Records the row with the controller so that isOurRow and acceptDrop know which paragraph
        // moves.
        owner_.pasteboardWriterForRow(row);
        auto* data = new QMimeData;
        // The payload is the row number as decimal text, e.g. "7".
        data->setData(ReorderTextViewController::kRowMimeType, QByteArray::number(row));
        return data;
    }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                         const QModelIndex& parent) const override {
        // Row -1 outside every row is the empty space below the last one.
        return isOurRow(data) && action == Qt::MoveAction && row >= -1 && !parent.isValid();
    }
    // The move happens here; the model removes no rows afterwards, so the
    // view's own clean-up after a move leaves the list as it is.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override {
        // A drop below the last row arrives as -1 and becomes a drop at the end, that is, at the
        // row count.
        return canDropMimeData(data, action, row, column, parent) &&
               owner_.acceptDrop(row == -1 ? rowCount({}) : row);
    }
    void reload() {
        // An empty reset suffices because the model keeps no copy: every row is read again from
        // the controller.
        beginResetModel();
        endResetModel();
    }

private:
    bool isOurRow(const QMimeData* data) const {
        // Only the drag this controller started matches: the payload must equal the recorded start
        // row, so a stale or foreign drag is refused.
        return data != nullptr && data->hasFormat(ReorderTextViewController::kRowMimeType) &&
               owner_.draggedRowStartIndex &&
               data->data(ReorderTextViewController::kRowMimeType) ==
                   QByteArray::number(*owner_.draggedRowStartIndex);
    }

    ReorderTextViewController& owner_;
};

// Draws a row's paragraph with its highlighting over the view's own row
// background and selection: wrapped at the row's width, or, while the view
// does not wrap words (settings::doesNotWrapLines()), on one line that the row clips.
class ParagraphTableCellView : public QStyledItemDelegate {
public:
    ParagraphTableCellView(const ReorderTextViewController& owner, QListView* view)
        : QStyledItemDelegate(view), owner_(owner), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The view draws the row's background and selection from the model's data but without
        // text; the highlighted text is painted over it.
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        platform::drawItemViewRowWithoutText(*painter, background);

        // The text sits inside 6-pixel side margins and 3-pixel top and bottom padding.
        QRectF area = QRectF(option.rect).adjusted(kMargin, kPadding, -kMargin, -kPadding);
        if (!view_->wordWrap()) {
            area.setWidth(kUnwrappedWidth);
        }
        painter->save();
        // Clipping to the row keeps unwrapped text, laid out up to kUnwrappedWidth wide, from
        // painting over neighbouring rows.
        painter->setClipRect(option.rect);
        painter->setPen(option.palette.color(QPalette::Text));
        platform::drawAttributedString(*painter, owner_.cellText(index.row()), area);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int rowWidth = view_->viewport()->width();
        if (!view_->wordWrap()) {
            const QFontMetricsF metrics(Styles::shared().font().toQFont());
            // Unwrapped rows are one font line plus padding, the same for every row, which is why
            // reloadData turns on uniform item sizes only then.
            return {rowWidth, int(std::ceil(metrics.height())) + 2 * kPadding};
        }
        const QSizeF text =
            platform::boundingSize(owner_.cellText(index.row()), std::max(1, rowWidth - 2 * kMargin));
        return {rowWidth, int(std::ceil(text.height())) + 2 * kPadding};
    }

private:
    static constexpr int kMargin = 6;
    static constexpr int kPadding = 3;
    // Wide enough that no paragraph wraps; the row clips what it cannot show.
    static constexpr double kUnwrappedWidth = 1e7;

    const ReorderTextViewController& owner_;
    QListView* view_;
};

ReorderTextViewController::ReorderTextViewController(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tableView_ = new QListView(this);
    // The model and the delegate take this controller by reference and are parented to it or to
    // its view, so neither outlives it.
    model_ = new ReorderTableModel(*this);
    tableView_->setModel(model_);
    tableView_->setDragEnabled(true);
    tableView_->setAcceptDrops(true);
    tableView_->setDropIndicatorShown(true);
    tableView_->setDragDropMode(QAbstractItemView::DragDrop);
    tableView_->setDefaultDropAction(Qt::MoveAction);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setAlternatingRowColors(true);
    tableView_->setCursor(Qt::OpenHandCursor);
    tableView_->setItemDelegate(new ParagraphTableCellView(*this, tableView_));
    // Wrapped rows take their height from the width: laid out again on resize.
    tableView_->setResizeMode(QListView::Adjust);
    // A wrapped row's height costs a layout of its paragraph: a long note's
    // hundred thousand rows laid out at once held the window for seconds.
    // In batches, the window draws and answers between them.
    tableView_->setLayoutMode(QListView::Batched);
    tableView_->setBatchSize(kRowsPerBatch);
    layout->addWidget(tableView_);
    takeTheOtherAppearance();
    setAutoFillBackground(true);
}

void ReorderTextViewController::takeTheOtherAppearance() {
    using platform::ApplicationControl::Appearance;
    // Any appearance other than dark counts as light here, so the table then takes dark.
    appearance_ = platform::ApplicationControl::currentAppearance() == Appearance::Dark ? Appearance::Light
                                                                                        : Appearance::Dark;
    setPalette(platform::ApplicationControl::paletteOf(appearance_));
}

void ReorderTextViewController::showEvent(QShowEvent* event) {
    takeTheOtherAppearance();
    QWidget::showEvent(event);
}

ReorderTextViewController::~ReorderTextViewController() = default;

void ReorderTextViewController::setParagraphs(const QStringList& paragraphs) {
    paragraphs_ = paragraphs;
    // Remembered so that acceptDrop can restore whether the note's last paragraph ends with a
    // break.
    lastEndsWithBreak_ = !paragraphs_.isEmpty() && breakLength(paragraphs_.back()) > 0;
}

void ReorderTextViewController::reloadData() {
    const bool clips = settings::doesNotWrapLines().get();
    tableView_->setWordWrap(!clips);
    tableView_->setTextElideMode(clips ? Qt::ElideNone : Qt::ElideRight);
    // Uniform sizes fit only when clipping, since only then is every row one line high.
    tableView_->setUniformItemSizes(clips);
    model_->reload();
}

platform::AttributedString ReorderTextViewController::cellText(int row) const {
    platform::AttributedString text(trimmedOfLineEndings(paragraphs_.at(row)));
    highlight(text, appearance_ == platform::ApplicationControl::Appearance::Dark);
    return text;
}

void ReorderTextViewController::pasteboardWriterForRow(int row) {
    // Stays set after the drop; isOurRow compares each later drop against it, and every new drag
    // overwrites it.
    draggedRowStartIndex = row;
}

bool ReorderTextViewController::acceptDrop(int to) {
    // Refuses a missing or out-of-range start row, and a gap outside 0 through the row count.
    if (!draggedRowStartIndex || *draggedRowStartIndex < 0 || *draggedRowStartIndex >= paragraphs_.size() ||
        to < 0 || to > paragraphs_.size()) {
        return false;
    }
    const int from = *draggedRowStartIndex;
    // Gap from is the row's own place; gap from + 1 also puts it back where it was, through the
    // shift below.
    if (from != to) {
        const QString moved = paragraphs_.takeAt(from);
        // Removing the dragged row shifts later rows up by one, so a gap after it moves one place
        // back: moving row 0 of [A, B, C] to gap 3 inserts at 2, giving [B, C, A].
        paragraphs_.insert(to < from ? to : to - 1, moved);
        const QString separator = lineBreak();
        // Every paragraph but the last must end with a break so that joining them keeps lines
        // apart; a former last paragraph moved up gets the note's break.
        for (qsizetype index = 0; index + 1 < paragraphs_.size(); ++index) {
            if (breakLength(paragraphs_[index]) == 0) {
                paragraphs_[index] += separator;
            }
        }
        // The new last paragraph then ends as the old last one did: [A\n, B\n, C] with C dragged
        // to the top becomes [C\n, A\n, B\n] after the loop, and B then loses its break.
        if (!lastEndsWithBreak_ && !paragraphs_.isEmpty()) {
            paragraphs_.back().chop(breakLength(paragraphs_.back()));
        }
    }
    model_->reload();
    // The gap may equal the row count, so the scroll target is clamped to the last row.
    tableView_->scrollTo(model_->index(std::min(to, int(paragraphs_.size()) - 1), 0));
    return true;
}

QString ReorderTextViewController::lineBreak() const {
    // Takes the break of the first paragraph that has one, so the note's CRLF or LF style carries
    // over; "\n" when no paragraph has a break.
    for (const QString& paragraph : paragraphs_) {
        if (const qsizetype length = breakLength(paragraph)) {
            return paragraph.right(length);
        }
    }
    return QStringLiteral("\n");
}

}  // namespace scrivloom

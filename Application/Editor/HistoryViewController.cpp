#include "Application/Editor/HistoryViewController.h"

#include <QListWidget>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "Application/Commands/CommandHistory.h"
#include "Application/Editor/HistoryCell.h"
#include "Application/Editor/NoteInfoViewController.h"
#include "Application/Editor/TextEditorViewController.h"
#include "Platform/AppKit/Alert.h"

namespace scrivloom {

HistoryViewController::HistoryViewController(std::function<TextEditorViewController*()> frontEditor,
                                             QWidget* parent)
    : QWidget(parent), frontEditor_(std::move(frontEditor)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tableView_ = new QListWidget(this);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setMinimumSize(kMinimumSize);
    // The list is made as wide as its rows as it fills.
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(tableView_);
    connect(tableView_, &QListWidget::itemSelectionChanged, this,
            &HistoryViewController::tableViewSelectionDidChange);
    // Return and Enter restore the chosen row, as its restore button would.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        new QShortcut(
            QKeySequence(key), tableView_, this,
            [this] {
                const QList<QListWidgetItem*> chosen = tableView_->selectedItems();
                const int row = chosen.isEmpty() ? -1 : tableView_->row(chosen.front());
                if (row >= 0 && row < int(sortedReverts_.size())) {
                    restore(sortedReverts_[std::size_t(row)]);
                }
            },
            Qt::WidgetShortcut);
    }
}

void HistoryViewController::viewWillAppear() {
    didRestore_ = false;
    sortedReverts_ = commandHistory();
    std::stable_sort(
        sortedReverts_.begin(), sortedReverts_.end(),
        [](const Command::RevertInfo& a, const Command::RevertInfo& b) { return a.date > b.date; });
    const QSignalBlocker quiet(tableView_);
    tableView_->clear();
    int widest = 0;
    for (const Command::RevertInfo& entry : sortedReverts_) {
        auto* cell = new HistoryCell;
        cell->configure(entry);
        cell->didRestore = [this](const Command::RevertInfo& restored) { restore(restored); };
        auto* row = new QListWidgetItem(tableView_);
        row->setSizeHint(cell->sizeHint());
        tableView_->setItemWidget(row, cell);
        widest = std::max(widest, cell->sizeHint().width());
    }
    fitWidthToRows(widest);
}

// Every row as wide as the widest, so the restore buttons line up, and the
// list as wide as its rows, so no name is cut and no row needs scrolling
// sideways to reach its button.
void HistoryViewController::fitWidthToRows(int widest) {
    for (int index = 0; index < tableView_->count(); ++index) {
        QListWidgetItem* row = tableView_->item(index);
        row->setSizeHint(QSize(widest, row->sizeHint().height()));
    }
    const int scrollBar = tableView_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tableView_);
    const int frame = 2 * tableView_->frameWidth();
    tableView_->setMinimumWidth(std::max(kMinimumSize.width(), widest + scrollBar + frame));
}

void HistoryViewController::viewWillDisappear() {
    if (didRestore_) {
        return;
    }
    if (TextEditorViewController* editor = frontEditor_()) {
        editor->revertTemporaryText();
    }
}

void HistoryViewController::restore(const Command::RevertInfo& entry) {
    TextEditorViewController* editor = frontEditor_();
    if (editor == nullptr) {
        return;
    }
    if (const std::optional<QString> refused = editor->restoreText(entry)) {
        platform::AlertPresenter::current().beginSheet({*refused, QString(), {}}, editor->window(), {});
        return;
    }
    didRestore_ = true;
    if (window() != this) {
        window()->hide();
    }
}

void HistoryViewController::showEvent(QShowEvent* event) {
    viewWillAppear();
    // The keys go to the list at once. No row is current, not even the one
    // focusing would otherwise make current, so the first Down chooses the
    // newest row instead of stepping past it.
    tableView_->setCurrentIndex(QModelIndex());
    tableView_->setFocus();
    QWidget::showEvent(event);
}

void HistoryViewController::hideEvent(QHideEvent* event) {
    viewWillDisappear();
    QWidget::hideEvent(event);
}

void HistoryViewController::tableViewSelectionDidChange() {
    const int row = tableView_->currentRow();
    if (row < 0 || row >= int(sortedReverts_.size()) || !tableView_->currentItem()->isSelected()) {
        return;
    }
    // A run that left no text previews as an empty one.
    if (TextEditorViewController* editor = frontEditor_()) {
        editor->showTemporaryText(sortedReverts_[std::size_t(row)]);
    }
}

}  // namespace scrivloom

#include "Application/Shell/JumpWindowController.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "Application/Shell/ArrowTableView.h"
#include "Application/Shell/Selectors.h"
#include "Platform/AppKit/WindowPlacement.h"

namespace scrivloom {

// The table's rows, asked of the window each time the table needs them.
class JumpTableModel : public QAbstractListModel {
public:
    explicit JumpTableModel(JumpWindowController& owner) : QAbstractListModel(&owner), owner_(owner) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() || !loaded_ ? 0 : owner_.numberOfRows();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole) {
            return {};
        }
        if (!index.isValid() || index.row() >= rowCount(QModelIndex())) {
            return {};
        }
        const StyledRow row = owner_.rowView(index.row());
        if (role == Qt::ToolTipRole) {
            return row.refusal ? QVariant(*row.refusal) : QVariant();
        }
        return row.text.string();
    }
    void reload() {
        beginResetModel();
        loaded_ = true;
        endResetModel();
    }

private:
    JumpWindowController& owner_;
    // The rows are asked for only once the window is complete: while its
    // constructor runs, the subclass that answers is not there yet.
    bool loaded_ = false;
};

namespace {

constexpr int kRowHeight = 28;

}  // namespace

JumpWindowController::JumpWindowController(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    resize(640, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    searchField_ = new QLineEdit(this);
    searchField_->setClearButtonEnabled(true);
    searchField_->installEventFilter(this);
    layout->addWidget(searchField_);

    tableView_ = new ArrowTableView(this);
    tableView_->installEventFilter(this);
    model_ = new JumpTableModel(*this);
    tableView_->setModel(model_);
    tableView_->setItemDelegate(new StyledRowDelegate([this](int row) { return rowView(row); }, tableView_));
    tableView_->horizontalHeader()->hide();
    tableView_->horizontalHeader()->setStretchLastSection(true);
    tableView_->verticalHeader()->hide();
    tableView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableView_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    tableView_->setShowGrid(false);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tintSelection();
    tableView_->up = [this] {
        if (tableView_->selectedRow() == 0) {
            searchField_->setFocus();
        }
    };
    layout->addWidget(tableView_);

    connect(searchField_, &QLineEdit::textEdited, this, &JumpWindowController::didSearchWithSearchField);
}

JumpWindowController::~JumpWindowController() = default;

void JumpWindowController::placeOverActiveWindow() {
    QWidget* over = QApplication::activeWindow();
    if (over == this) {
        over = nullptr;
    }
    QScreen* screen = over != nullptr ? over->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    // The size the window will open with, not the one before its layout ran.
    layout()->activate();
    move(platform::frameCentredOver(over != nullptr ? over->frameGeometry() : available,
                                    frameGeometry().size(), available)
             .topLeft());
}

void JumpWindowController::showWindow() {
    placeOverActiveWindow();
    show();
    raise();
    activateWindow();
    searchField_->setFocus();
    // The last search stays, chosen whole: typing starts a new one. Taking
    // the focus as the window becomes active lets go of a choice made
    // before, so it is made again then.
    searchField_->selectAll();
    selectSearchOnFocus_ = true;
    reloadData();
    tableView_->selectRow(0);
}

void JumpWindowController::didLoseFocus() {
    close();
}

void JumpWindowController::didSearchWithSearchField() {
    const QString trimmed = searchField_->text().trimmed();
    if (trimmed.isEmpty()) {
        filter_.reset();
    } else {
        filter_ = trimmed;
    }
    reloadData();
    tableView_->selectRow(0);
}

bool JumpWindowController::doCommandBySelector(std::string_view command) {
    if (command == selectors::kMoveDown && model_->rowCount(QModelIndex()) > 0) {
        tableView_->setFocus();
        tableView_->selectRow(0);
        return true;
    }
    return false;
}

void JumpWindowController::reloadData() {
    model_->reload();
}

void JumpWindowController::tintSelection() {
    // Rows draw their own text colour, so the selection is a light tint of
    // the highlight under it rather than a solid fill that text must contrast with.
    QPalette colors = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        QColor selection = colors.color(group, QPalette::Highlight);
        selection.setAlphaF(0.3f);
        colors.setColor(group, QPalette::Highlight, selection);
        colors.setColor(group, QPalette::HighlightedText, colors.color(group, QPalette::Text));
    }
    tableView_->setPalette(colors);
}

void JumpWindowController::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The table keeps the colours it was given, so a new appearance tints
    // it again from the window's new colours.
    if (event->type() == QEvent::PaletteChange) {
        tintSelection();
    }
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        didLoseFocus();
    }
}

bool JumpWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == searchField_ && event->type() == QEvent::FocusIn && selectSearchOnFocus_) {
        selectSearchOnFocus_ = false;
        QMetaObject::invokeMethod(searchField_, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    if (watched == searchField_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down) {
            return doCommandBySelector(selectors::kMoveDown);
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            return doCommandBySelector(selectors::kInsertNewline);
        }
    }
    // Escape empties the search and lists everything again; with the search
    // empty already, it closes the palette without a pick. The same from the
    // list, where the arrow keys lead.
    if ((watched == searchField_ || watched == tableView_) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (searchField_->text().isEmpty()) {
            close();
        } else {
            searchField_->clear();
            didSearchWithSearchField();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace scrivloom

/*
 * Shows a URL's query items as rows with keep ticks and turns the person's choices into a cleaned
 * URL for the Clean URL command. Every tick is stored at once in QueryItemChoices under the item's
 * name. reloadData then redraws every row and the tick above the table from those choices, so the
 * table holds no state of its own. Cancel, Save and Remove All all pass the ended_ flag, so only
 * the first of them calls its callback before endSheet hides and deletes the dialog.
 */
#include "Application/Integrations/CleanURLWindowController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Application/Commands/Completing.h"
#include "Application/Commands/ShellServices.h"

namespace scrivloom {

namespace {

enum Column { CheckboxColumn, KeyColumn, ValueColumn };

// A click on the mixed state ticks the box rather than unticking it.
class AllRowsCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // From the mixed state the next click ticks the box, as it does from unticked. Only a ticked
    // box goes to unticked.
    void nextCheckState() override {
        setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
};

QTableWidgetItem* textItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

CleanURLWindowController::CleanURLWindowController(QWidget* parent)
    : QDialog(parent),
      tableView_(new QTableWidget(0, 3, this)),
      allCheckbox_(new AllRowsCheckBox(QStringLiteral("Keep all items"), this)),
      saveButton_(new QPushButton(QStringLiteral("Save"), this)),
      cancelButton_(new QPushButton(QStringLiteral("Cancel"), this)),
      removeAllButton_(new QPushButton(QStringLiteral("Remove All"), this)) {
    setWindowTitle(QStringLiteral("Clean URL"));
    tableView_->setHorizontalHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Value")});
    tableView_->verticalHeader()->hide();
    tableView_->horizontalHeader()->setStretchLastSection(true);
    tableView_->setSelectionMode(QAbstractItemView::NoSelection);
    // Only the tick column reports a change. reloadData blocks the table's signals, so the items
    // it sets up never come back here.
    connect(tableView_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == CheckboxColumn) {
            checkboxClicked(item->row(), item->checkState() == Qt::Checked);
        }
    });
    connect(allCheckbox_, &QCheckBox::clicked, this, [this] { allCheckboxClicked(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    connect(removeAllButton_, &QPushButton::clicked, this, [this] { removeAll(); });
    saveButton_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(removeAllButton_);
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(saveButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(allCheckbox_);
    layout->addWidget(tableView_);
    layout->addLayout(buttons);
    resize(560, 360);
    reloadData();
}

void CleanURLWindowController::setUrlStr(std::optional<QString> url) {
    // Nothing leaves the current URL and rows as they are.
    if (!url) {
        return;
    }
    components_ = UrlComponents::queryItems(*url);
    urlStr_ = std::move(url);
    reloadData();
}

QString CleanURLWindowController::cleanedURL() const {
    return UrlComponents::cleanedURL(urlStr_, components_, QueryItemChoices::isRemoved);
}

void CleanURLWindowController::checkboxClicked(int row, bool ticked) {
    if (row < 0 || static_cast<std::size_t>(row) >= components_.size()) {
        return;
    }
    // Ticked means kept, so the stored choice is the opposite of the tick.
    QueryItemChoices::setRemoved(components_[static_cast<std::size_t>(row)].key, !ticked);
    // Rows of the same name share one choice.
    reloadData();
}

void CleanURLWindowController::allCheckboxClicked() {
    // A mixed state still showing when the click arrives is turned into ticked. The state after
    // the click then decides: ticked keeps every listed name, and anything else removes them all.
    if (allCheckbox_->checkState() == Qt::PartiallyChecked) {
        allCheckbox_->setCheckState(Qt::Checked);
    }
    const bool removed = allCheckbox_->checkState() != Qt::Checked;
    for (const QueryItem& item : components_) {
        QueryItemChoices::setRemoved(item.key, removed);
    }
    reloadData();
}

void CleanURLWindowController::updateAllCheckbox() {
    std::size_t kept = 0;
    for (const QueryItem& item : components_) {
        if (!QueryItemChoices::isRemoved(item.key)) {
            ++kept;
        }
    }
    // With three rows and one name removed, kept is 2 and the box shows the mixed state. With no
    // rows, kept is 0 and the box is unticked.
    if (kept == 0) {
        allCheckbox_->setCheckState(Qt::Unchecked);
    } else if (kept == components_.size()) {
        allCheckbox_->setCheckState(Qt::Checked);
    } else {
        allCheckbox_->setCheckState(Qt::PartiallyChecked);
    }
}

void CleanURLWindowController::cancel() {
    // ended_ is never reset, so later clicks, or a reject after the first ending, do nothing.
    if (ended_) {
        return;
    }
    ended_ = true;
    if (discardAndClose) {
        discardAndClose();
    }
    endSheet();
}

void CleanURLWindowController::save() {
    if (ended_) {
        return;
    }
    ended_ = true;
    if (saveAndInsert) {
        saveAndInsert(cleanedURL());
    }
    endSheet();
}

void CleanURLWindowController::removeAll() {
    // Without this check, the choices would still change for a sheet that has already ended.
    if (ended_) {
        return;
    }
    for (const QueryItem& item : components_) {
        QueryItemChoices::setRemoved(item.key, true);
    }
    reloadData();
    save();
}

void CleanURLWindowController::reject() {
    // Escape and the window's close come here instead of QDialog's own reject, so they end the
    // sheet through cancel and its callback.
    cancel();
}

void CleanURLWindowController::reloadData() {
    // Rebuilding the items would otherwise emit itemChanged for every tick set up here and
    // re-enter checkboxClicked.
    const QSignalBlocker blocker(tableView_);
    tableView_->setRowCount(static_cast<int>(components_.size()));
    for (int row = 0; row < tableView_->rowCount(); ++row) {
        const QueryItem& item = components_[static_cast<std::size_t>(row)];
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        tick->setCheckState(QueryItemChoices::isRemoved(item.key) ? Qt::Unchecked : Qt::Checked);
        tableView_->setItem(row, CheckboxColumn, tick);
        tableView_->setItem(row, KeyColumn, textItem(item.key));
        tableView_->setItem(row, ValueColumn, textItem(item.value.value_or(QString())));
    }
    updateAllCheckbox();
}

void CleanURLWindowController::endSheet() {
    // deleteLater rather than delete, since this runs from the dialog's own button handlers and
    // from reject.
    hide();
    deleteLater();
}

QPointer<CleanURLWindowController>& cleanURLWindowController() {
    static QPointer<CleanURLWindowController> controller;
    return controller;
}

QString ZCleanURL::name() const {
    return QStringLiteral("Extract Text From HTML");
}

void ZCleanURL::run(Completion completion) {
    // The run begins with the person's Save: closing the window without it,
    // or no window to open it on, calls the run off (see Command::start).
    const auto callOff = [completion] { complete(completion, std::nullopt, false); };
    FrontEditor* editor = shell != nullptr ? shell->currentTextEditorViewController() : nullptr;
    QWidget* window = editor != nullptr ? editor->sheetWindow() : nullptr;
    if (window == nullptr) {
        callOff();
        return;
    }
    auto* controller = new CleanURLWindowController(window);
    cleanURLWindowController() = controller;
    controller->setUrlStr(text);
    controller->discardAndClose = callOff;
    // The runner keeps this command until the run completes.
    controller->saveAndInsert = [this, completion](const QString& cleaned) {
        // willRun is called only on Save or Remove All, so a cancelled sheet does not count as a
        // run.
        willRun();
        complete(completion, cleaned, true);
    };
    // Window-modal blocks only the editor window, and open() returns at once, so run returns
    // before the person chooses.
    controller->setWindowModality(Qt::WindowModal);
    controller->open();
}

}  // namespace scrivloom

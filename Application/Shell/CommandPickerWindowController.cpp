/*
 * Drives the command palette window. showWindow gathers and sorts the entries and selects the
 * first row, and the table reads its rows from a per-query cache of filteredItems. Return, a
 * double-click or insertNewline reach chooseSelectedItem, which closes the window and hands the
 * entry to one of two closures. hideEvent reports a close without a pick to didDismiss.
 */
#include "Application/Shell/CommandPickerWindowController.h"

#include <QLineEdit>
#include <utility>

#include "Application/Commands/CommandTitles.h"
#include "Application/Shell/ArrowTableView.h"
#include "Application/Shell/BundledImages.h"
#include "Application/Shell/CommandCatalogue.h"
#include "Application/Shell/PaletteRows.h"
#include "Application/Shell/Selectors.h"

namespace scrivloom {

namespace {

// Appends what `source` yields, moving the entries; an empty closure adds nothing.
void append(std::vector<CommandItem>& items, const std::function<std::vector<CommandItem>()>& source) {
    if (!source) {
        return;
    }
    std::vector<CommandItem> more = source();
    items.insert(items.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

CommandPickerWindowController::CommandPickerWindowController(QWidget* parent) : JumpWindowController(parent) {
    setWindowTitle(tr("Commands"));
    tableView()->carriageReturn = [this] { chooseSelectedItem(); };
    connect(tableView(), &QAbstractItemView::doubleClicked, this, [this] { chooseSelectedItem(); });
}

PaletteSources& CommandPickerWindowController::sources() {
    // One set for the process, built on first call; the scripts closure asks ScriptManager afresh
    // each time it runs.
    static PaletteSources sources{{}, [] { return scriptCommandItems(ScriptManager::shared().scripts()); }};
    return sources;
}

void CommandPickerWindowController::showWindow() {
    // A dismissal closure left from an earlier opening never fires for this one.
    didDismiss = {};
    JumpWindowController::showWindow();
    pipelineWindowIsFrontmost = false;
    loadItems();
    reloadData();
    tableView()->selectRow(0);
    searchField()->setPlaceholderText(onlyShowScripts ? QStringLiteral("Search for Script...")
                                                      : QStringLiteral("Search for Command or Script..."));
}

void CommandPickerWindowController::loadItems() {
    std::vector<CommandItem> items = allCommandItems();
    append(items, sources().services);
    if (onlyShowScripts) {
        // Clearing after the Services and before the scripts leaves the scripts alone in script
        // mode.
        items.clear();
    }
    append(items, sources().scripts);
    sortedItems = sortedByRunCount(std::move(items));
    // Drops the cached filter so the next filteredItems call works from the new list.
    filtered_.reset();
}

const std::vector<CommandItem>& CommandPickerWindowController::filteredItems() const {
    // Recomputed only when there is no cache or the query differs from the one it was built for.
    if (!filtered_ || filteredFor_ != filter()) {
        static const std::vector<CommandItem> none;
        filtered_ = scrivloom::filteredItems(sortedItems.value_or(none), filter());
        filteredFor_ = filter();
    }
    return *filtered_;
}

void CommandPickerWindowController::chooseSelectedItem() {
    const int selected = tableView()->selectedRow();
    const std::vector<CommandItem> items = filteredItems();
    std::optional<CommandItem> item;
    // With nothing selected the first match is handed over; a selection past the list's end hands
    // over nothing.
    if (selected < 0 && !items.empty()) {
        item = items.front();
    } else if (selected >= 0 && selected < int(items.size())) {
        item = items[std::size_t(selected)];
    }
    // Set around close() so that hideEvent, which the close brings about, treats this close as a
    // pick and skips didDismiss.
    closingForPick_ = item.has_value();
    close();
    closingForPick_ = false;
    if (!item) {
        return;
    }
    const Selection& pick = pipelineWindowIsFrontmost ? didSelectCommandForNewNode : didSelectCommand;
    if (pick) {
        // A copy: the pick may install another closure in its place.
        const Selection call = pick;
        call(item);
    }
}

void CommandPickerWindowController::hideEvent(QHideEvent* event) {
    JumpWindowController::hideEvent(event);
    if (!closingForPick_ && didDismiss) {
        // Taken out before the call, so it fires at most once and may install a new closure
        // itself.
        const auto dismissed = std::exchange(didDismiss, {});
        dismissed();
    }
}

bool CommandPickerWindowController::doCommandBySelector(std::string_view command) {
    if (command == selectors::kInsertNewline) {
        chooseSelectedItem();
        return true;
    }
    return JumpWindowController::doCommandBySelector(command);
}

int CommandPickerWindowController::numberOfRows() const {
    return int(filteredItems().size());
}

StyledRow CommandPickerWindowController::rowView(int row) const {
    const std::vector<CommandItem>& items = filteredItems();
    // A row outside the filtered list gets an empty row view.
    if (row < 0 || row >= int(items.size())) {
        return {};
    }
    const CommandItem& item = items[std::size_t(row)];
    StyledRow view{std::nullopt, styledPaletteTitle(readableSpelling(item.name), searchField()->text())};
    if (item.image) {
        view.image = namedImage(*item.image);
    }
    if (refusal) {
        view.refusal = refusal(item);
    }
    return view;
}

}  // namespace scrivloom

#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "Application/Commands/CommandItem.h"
#include "Application/Shell/JumpWindowController.h"

namespace scrivloom {

// Where the palette finds the entries that are not built in. Services are
// empty until the part that gathers them installs them; scripts are the
// scripts folder's. An empty source adds no rows.
struct PaletteSources {
    // Other programs' Services, as palette entries, in the order gathered.
    std::function<std::vector<CommandItem>()> services;
    // The user's scripts, as palette entries, in the scripts folder's order.
    std::function<std::vector<CommandItem>()> scripts;
};

// The command palette: every command the user can run (the built-in
// catalogue, other programs' Services, the user's scripts), most-run first,
// narrowed by the search field, handing the picked entry to whoever opened
// it. One per process, made on first use. Main thread only.
class CommandPickerWindowController : public JumpWindowController {
    Q_OBJECT

public:
    using Selection = std::function<void(std::optional<CommandItem> item)>;

    explicit CommandPickerWindowController(QWidget* parent = nullptr);

    // The gathered entries in palette order; nothing before the first opening.
    std::optional<std::vector<CommandItem>> sortedItems;
    // Called with the picked entry in the ordinary mode.
    Selection didSelectCommand;
    // Called with the picked entry while the pipeline editor is the client.
    Selection didSelectCommandForNewNode;
    // Called once when the palette closes without handing over an entry
    // (the user went elsewhere, or nothing matched). Every opening clears it.
    std::function<void()> didDismiss;
    // Why an entry cannot act now (CommandPalette::open asks the actions for
    // the requests of that opening); nothing: it can. Such a row is greyed with the reason as its tooltip, as
    // its menu item is, and picking it still hands it over, to be told why.
    std::function<std::optional<QString>(const CommandItem& item)> refusal;
    // Only the user's scripts are listed. Kept between openings.
    bool onlyShowScripts = false;
    // A pick goes to didSelectCommandForNewNode; every opening clears it.
    bool pipelineWindowIsFrontmost = false;

    static PaletteSources& sources();

    // Opens the palette with the entries gathered afresh; the placeholder
    // says what is listed.
    void showWindow() override;
    // Gathers the entries into sortedItems: catalogue, Services and scripts
    // (scripts alone with onlyShowScripts), stably sorted by run count.
    void loadItems();
    // sortedItems narrowed by the query, in the same order.
    const std::vector<CommandItem>& filteredItems() const;
    // Closes the palette and hands over the selected row's entry (the first
    // one when nothing is selected; nothing at all when the list is empty).
    void chooseSelectedItem();

    bool doCommandBySelector(std::string_view command) override;

protected:
    int numberOfRows() const override;
    StyledRow rowView(int row) const override;
    void hideEvent(QHideEvent* event) override;

private:
    // The filtered list is asked for by every row the table draws; it is
    // worked out once per query and list.
    mutable std::optional<std::vector<CommandItem>> filtered_;
    mutable std::optional<QString> filteredFor_;
    // The palette closes for a pick: that is no dismissal.
    bool closingForPick_ = false;
};

}  // namespace scrivloom

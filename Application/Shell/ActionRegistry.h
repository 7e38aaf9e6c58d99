#pragma once

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Application/Commands/Settings.h"
#include "Application/Shell/RunRequest.h"

class QAction;
class QObject;

namespace scrivloom {

class NotePane;
class WindowController;

// What an action acts on: the front window and its editor. Both are null
// when no window is open; the editor is null when the front window shows
// none.
struct ActionContext {
    WindowController* window = nullptr;
    NotePane* editor = nullptr;
};

// What a menu item, a toolbar item or a palette row shows for an action.
struct MenuItemState {
    bool enabled = true;
    // Nothing: the item carries no check mark.
    std::optional<bool> checked;
    // Nothing: the item keeps its title.
    std::optional<QString> title;
    // Nothing: the item keeps its tooltip; empty: it has none.
    std::optional<QString> toolTip;
};

// Shows `state` on `item`: enabled or not, a check mark or none, its title
// and tooltip.
void showState(QAction& item, const MenuItemState& state);

// How one action behaves: made by doing(), sending(), running(),
// onWindow() or onEditor() and refined by the others, as in
// `ActionRules::doing(f).checkedWhile(g)`.
struct ActionRules {
    // What the action needs of the context to act at all: without it the
    // action is greyed and does nothing.
    enum class Needs { Nothing, Window, Editor };

    // What the action does in `context`; `sender` is the object that sent
    // it (a toolbar button, a Scripts menu item), or null. Empty for an
    // action that runs.
    std::function<void(const ActionContext& context, QObject* sender)> trigger;
    // What an action that works on a request's text does with `request`
    // (its text, its entry's name, where its result goes); answers whether
    // it started a run. Empty for the others.
    std::function<bool(const RunRequest& request)> run;
    Needs needs = Needs::Nothing;
    // Whether it can act now; empty: always.
    std::function<bool(const ActionContext& context)> enabled;
    // Whether it shows a check mark that is on; empty: no check mark.
    std::function<bool(const ActionContext& context)> checked;
    // What its items show: its title and its keys, the first of which the
    // menus show beside it; an empty title: none given.
    QString label;
    QList<QKeySequence> keys;
    // Its keys act from every window of the application, also a popup's
    // (the history list) and a sheet's, rather than from the main window
    // only.
    bool keysEverywhere = false;
    // Its title now; empty or nothing: `label`.
    std::function<std::optional<QString>()> title;
    // Why it cannot work on this machine now (what it needs is missing), in
    // words for a person; nothing: it can; empty: it always can. While there
    // is a reason the action is greyed with the reason as its tooltip, and
    // performing it shows the reason in an alert instead of acting.
    std::function<std::optional<QString>()> unavailable;
    // It starts a command run: while a run would have to wait (one is under
    // way, the note is held) its items are greyed out and performing it
    // says why instead of acting.
    bool startsRun = false;
    // It changes the note itself (New Text, an opened file): greyed out and
    // refused with the reason in the same way while the note takes no change.
    bool changesNote = false;
    // Why it cannot act in `context` now (asked only when `context` has
    // what the action needs: the rearranging covers the window's note), in
    // words for the person; nothing: it can; empty: it always can. Greyed
    // out and refused with the reason in the same way.
    std::function<std::optional<QString>(const ActionContext& context)> refused;
    // Why it is greyed now where no refusal above says so but its own rule
    // (enabled) does, in words for the person, answered only while it is
    // greyed for that reason; nothing: its items have no tooltip. The
    // reason is the tooltip of its greyed items and nothing more: it does
    // not act either way, so performing it shows no alert.
    std::function<std::optional<QString>()> greyedWhy;
    // The settings the rules read: a change of one brings the action's items
    // up to date.
    std::vector<Setting> follows;

    static ActionRules doing(std::function<void()> action);
    static ActionRules sending(std::function<void(QObject* sender)> action);
    static ActionRules running(std::function<bool(const RunRequest& request)> action);
    // An action of the front window, greyed while there is none.
    static ActionRules onWindow(std::function<void(WindowController& window, QObject* sender)> action);
    // An action of the front editor, greyed while there is none.
    static ActionRules onEditor(void (NotePane::*action)());
    static ActionRules onEditor(std::function<void(NotePane& editor)> action);
    // Shows it as `title`, with `keys`.
    ActionRules shownAs(QString title, QList<QKeySequence> keys = {}) &&;
    ActionRules keyedEverywhere() &&;
    ActionRules enabledWhile(std::function<bool()> rule) &&;
    ActionRules enabledIn(std::function<bool(const ActionContext& context)> rule) &&;
    ActionRules checkedWhile(std::function<bool()> rule) &&;
    // A check mark that shows `setting`, kept current as it changes.
    ActionRules checkedBy(const BoolSetting& setting) &&;
    ActionRules titled(std::function<std::optional<QString>()> rule) &&;
    ActionRules greyedBecause(std::function<std::optional<QString>()> rule) &&;
    ActionRules unavailableWhile(std::function<std::optional<QString>()> rule) &&;
    ActionRules startingRun() &&;
    ActionRules changingNote() &&;
    ActionRules refusedIn(std::function<std::optional<QString>(const ActionContext& context)> rule) &&;
    ActionRules following(const Setting& setting) &&;
};

// Why the actions that start a run (for a request: its result may go
// elsewhere than the note), and those that change the note, are refused now,
// in words for the person; nothing: they are not; an empty reason: they are,
// without a word. An empty function never refuses.
struct ActionRefusals {
    std::function<std::optional<QString>(const RunRequest& request)> run;
    std::function<std::optional<QString>()> change;
};

// The application's one set of actions: one QAction per selector
// ("SortAscending:"), made from the rules its owner gives. The selector is
// the action's object name and the id that palette picks and outside
// requests store, so it is spelled once, where the action is added. Menus
// show these actions; perform() and a triggered action run the same rules,
// against the context (the front window and its editor) asked anew each
// time. The QActions are kept current: a greyed QAction takes no key, so an
// action that cannot act now must be greyed before any menu opens. Whoever
// changes what the rules read tells refresh() (runs, the note's hold, the
// front window); settings a rule follows and the actions' own triggers
// refresh by themselves. The actions live as long as the registry.
// Main thread only.
class ActionRegistry {
public:
    explicit ActionRegistry(ActionRefusals refusals = {}, std::function<ActionContext()> context = {});
    ~ActionRegistry();
    ActionRegistry(const ActionRegistry&) = delete;
    ActionRegistry& operator=(const ActionRegistry&) = delete;

    // Makes the action of `selector`. Adding a selector twice is a
    // programming error and ends the process.
    QAction& add(const std::string& selector, ActionRules rules);

    // The action of `selector`, or null.
    QAction* action(std::string_view selector) const;
    // Every selector that has an action, in order.
    std::vector<std::string> selectors() const;
    // Runs the action of `selector` for `sender`: false when there is none.
    // An action that cannot work here, or is refused now (refusal()), shows
    // why in an alert instead (nothing for an empty reason) and answers true.
    // A menu item, a key or a toolbar button asks for the note.
    bool perform(std::string_view selector, QObject* sender = nullptr) const;
    // Performs `request` the same way, its action getting the request, and
    // answers what became of it.
    RunOutcome perform(const RunRequest& request) const;
    // Why `selector`'s action cannot act now: what it needs is missing, or
    // it would start a run or change the note while that is refused;
    // nothing when it can (or there is no such action). Menus grey such an
    // item and the palette its row, with this as the tooltip.
    std::optional<QString> refusal(std::string_view selector) const;
    // The same for `request`, whose result may go elsewhere than the note.
    std::optional<QString> refusal(const RunRequest& request) const;
    // The state of `selector`'s items now (enabled, check mark, title, and
    // for an action that can be unavailable its tooltip); the default state
    // for a selector without an action.
    MenuItemState state(std::string_view selector) const;
    // Brings the action's own enabled, checked, title and tooltip in step
    // with state().
    void validate(std::string_view selector) const;
    // Brings every action, and every item that follows one, in step with
    // its rules: to be called when something the rules read has changed.
    void refresh() const;
    // Asks again, for the actions that need something of this machine
    // (ActionRules::unavailable), whether it is there: an installed program
    // or a folder comes and goes without a word, so this is asked as the
    // person comes back to the application and as a menu opens.
    void recheckMachine() const;
    // `item`, made elsewhere (a script's own menu item), shows the state of
    // the action its object name names from now on, for as long as it lives.
    void follow(QAction& item);

    // The front window and its editor now.
    ActionContext context() const;

private:
    struct Entry {
        QAction* action = nullptr;
        ActionRules rules;
        std::vector<platform::UserDefaults::ObservationToken> observations;
    };

    const Entry* entry(std::string_view selector) const;
    std::optional<QString> refusal(const ActionRules& rules, const RunRequest& request,
                                   const ActionContext& context) const;
    // Shows why `found` is refused for `request` in `context` (nothing for
    // an empty reason) and answers true; false when it is not.
    bool refuses(const Entry& found, const RunRequest& request, const ActionContext& context) const;
    // Runs `found` for `request` and `sender` unless it is refused or lacks
    // what it needs of the context, then brings every item up to date.
    RunOutcome act(const Entry& found, const RunRequest& request, QObject* sender) const;
    MenuItemState state(const std::string& selector, const ActionRules& rules,
                        const ActionContext& context) const;

    ActionRefusals refusals_;
    std::function<ActionContext()> context_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::vector<QPointer<QAction>> followers_;
};

}  // namespace scrivloom

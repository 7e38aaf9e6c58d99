/*
 * Builds ActionRules through chained factory and refining calls, and keeps each selector's rules
 * with one QAction that the registry creates and deletes. Every way of performing an action goes
 * through act(): the QAction's triggered signal and both perform() overloads. act() asks refusal()
 * first, shows any non-empty reason in an alert, checks that the context has the window or editor
 * the rules need, then calls run or trigger and refreshes all items. state() turns the same
 * refusal and rules into a MenuItemState that showState() applies. refresh(), validate(),
 * recheckMachine(), follow() and the setting observers keep the items in step.
 */
#include "Application/Shell/ActionRegistry.h"

#include <QAction>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Application/Editor/NotePane.h"
#include "Application/Shell/MenuItemText.h"
#include "Platform/AppKit/Alert.h"

namespace scrivloom {

ActionRules ActionRules::doing(std::function<void()> action) {
    return sending([action = std::move(action)](QObject*) { action(); });
}

ActionRules ActionRules::sending(std::function<void(QObject* sender)> action) {
    ActionRules rules;
    // The context is ignored and needs stays Nothing, so an action made this way stays enabled
    // with no window open unless a rule added later says otherwise.
    rules.trigger = [action = std::move(action)](const ActionContext&, QObject* sender) { action(sender); };
    return rules;
}

ActionRules ActionRules::onWindow(std::function<void(WindowController& window, QObject* sender)> action) {
    ActionRules rules;
    rules.trigger = [action = std::move(action)](const ActionContext& context, QObject* sender) {
        // Dereferences the window without a check: act() calls trigger only after hasWhatItNeeds()
        // found a window, which Needs::Window below makes it require.
        action(*context.window, sender);
    };
    rules.needs = Needs::Window;
    return rules;
}

ActionRules ActionRules::onEditor(void (NotePane::*action)()) {
    return onEditor([action](NotePane& editor) { (editor.*action)(); });
}

ActionRules ActionRules::onEditor(std::function<void(NotePane& editor)> action) {
    ActionRules rules;
    rules.trigger = [action = std::move(action)](const ActionContext& context, QObject*) {
        action(*context.editor);
    };
    rules.needs = Needs::Editor;
    return rules;
}

// Sets run and leaves trigger empty; act() tests run first, so an action made here never reaches
// trigger.
ActionRules ActionRules::running(std::function<bool(const RunRequest& request)> action) {
    ActionRules rules;
    rules.run = std::move(action);
    return rules;
}

// The && overloads work only on temporaries, so a chain moves one ActionRules from call to call
// instead of copying its functions. this->keys is needed because the parameter hides the member.
ActionRules ActionRules::shownAs(QString title, QList<QKeySequence> keys) && {
    label = std::move(title);
    this->keys = std::move(keys);
    return std::move(*this);
}

ActionRules ActionRules::keyedEverywhere() && {
    keysEverywhere = true;
    return std::move(*this);
}

ActionRules ActionRules::enabledWhile(std::function<bool()> rule) && {
    return std::move(*this).enabledIn([rule = std::move(rule)](const ActionContext&) { return rule(); });
}

ActionRules ActionRules::enabledIn(std::function<bool(const ActionContext& context)> rule) && {
    enabled = std::move(rule);
    return std::move(*this);
}

ActionRules ActionRules::checkedWhile(std::function<bool()> rule) && {
    checked = [rule = std::move(rule)](const ActionContext&) { return rule(); };
    return std::move(*this);
}

ActionRules ActionRules::checkedBy(const BoolSetting& setting) && {
    // The setting is copied into the rule, and following() records it so that its change reaches
    // validate() for this action through the observer that add() installs.
    return std::move(*this).checkedWhile([setting] { return setting.get(); }).following(setting);
}

ActionRules ActionRules::titled(std::function<std::optional<QString>()> rule) && {
    title = std::move(rule);
    return std::move(*this);
}

ActionRules ActionRules::greyedBecause(std::function<std::optional<QString>()> rule) && {
    greyedWhy = std::move(rule);
    return std::move(*this);
}

ActionRules ActionRules::unavailableWhile(std::function<std::optional<QString>()> rule) && {
    unavailable = std::move(rule);
    return std::move(*this);
}

ActionRules ActionRules::startingRun() && {
    startsRun = true;
    return std::move(*this);
}

ActionRules ActionRules::changingNote() && {
    changesNote = true;
    return std::move(*this);
}

ActionRules ActionRules::refusedIn(
    std::function<std::optional<QString>(const ActionContext& context)> rule) && {
    refused = std::move(rule);
    return std::move(*this);
}

ActionRules ActionRules::following(const Setting& setting) && {
    follows.push_back(setting);
    return std::move(*this);
}

ActionRegistry::ActionRegistry(ActionRefusals refusals, std::function<ActionContext()> context)
    : refusals_(std::move(refusals)), context_(std::move(context)) {}

// The QActions were made without a parent, so the registry deletes them. Items handed to follow()
// are not owned and are left alone.
ActionRegistry::~ActionRegistry() {
    for (auto& [selector, entry] : entries_) {
        delete entry.action;
    }
}

QAction& ActionRegistry::add(const std::string& selector, ActionRules rules) {
    if (entries_.contains(selector)) {
        // Two rules for one stored id: which one ran would depend on the order
        // of additions.
        std::fprintf(stderr, "ActionRegistry: \"%s\" added twice\n", selector.c_str());
        std::abort();
    }
    auto* action = new QAction(rules.label);
    action->setObjectName(QString::fromStdString(selector));
    action->setShortcuts(rules.keys);
    if (rules.keysEverywhere) {
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    // Giving the action as the connection's context ends the connection when the QAction goes. The
    // captured this stays usable for as long as the action exists, since the destructor deletes
    // each action.
    QObject::connect(action, &QAction::triggered, action,
                     [this, selector, action] { perform(selector, action); });
    // The observers below capture the selector rather than the Entry, and validate() looks the
    // entry up again each time one fires.
    Entry& added = entries_.emplace(selector, Entry{action, std::move(rules), {}}).first->second;
    for (const Setting& setting : added.rules.follows) {
        // A setting may change on any thread; the item changes on the main
        // thread, which is the action's.
        added.observations.push_back(setting.observe([this, selector, action] {
            // invokeMethod runs validate() on the action's thread, directly when the change
            // already happens there.
            QMetaObject::invokeMethod(action, [this, selector] { validate(selector); });
        }));
    }
    return *action;
}

const ActionRegistry::Entry* ActionRegistry::entry(std::string_view selector) const {
    const auto found = entries_.find(selector);
    return found == entries_.end() ? nullptr : &found->second;
}

QAction* ActionRegistry::action(std::string_view selector) const {
    const Entry* found = entry(selector);
    return found != nullptr ? found->action : nullptr;
}

std::vector<std::string> ActionRegistry::selectors() const {
    std::vector<std::string> all;
    all.reserve(entries_.size());
    for (const auto& [selector, entry] : entries_) {
        all.push_back(selector);
    }
    return all;
}

namespace {

// The return after the switch is reached only for a Needs value outside its three enumerators,
// which counts as not having what is needed.
bool hasWhatItNeeds(const ActionRules& rules, const ActionContext& context) {
    switch (rules.needs) {
        case ActionRules::Needs::Nothing:
            return true;
        case ActionRules::Needs::Window:
            return context.window != nullptr;
        case ActionRules::Needs::Editor:
            return context.editor != nullptr;
    }
    return false;
}

}  // namespace

std::optional<QString> ActionRegistry::refusal(const ActionRules& rules, const RunRequest& request,
                                               const ActionContext& context) const {
    // Reasons are asked in a fixed order and the first one wins: unavailable, then the run
    // refusal, then the note-change refusal, then the action's own rule. For example, an action
    // that is unavailable and also starts a run while one is under way shows only the unavailable
    // reason.
    if (rules.unavailable) {
        if (std::optional<QString> why = rules.unavailable()) {
            return why;
        }
    }
    // One run at a time: a run's output belongs to the note it started from,
    // so a second run that changed the note meanwhile would cost the first
    // its result; and a held note takes no change, which would otherwise be
    // lost to the new order of its paragraphs.
    if (rules.startsRun && refusals_.run) {
        if (std::optional<QString> why = refusals_.run(request)) {
            return why;
        }
    }
    if (rules.changesNote && refusals_.change) {
        if (std::optional<QString> why = refusals_.change()) {
            return why;
        }
    }
    // refused is asked only when the needed window or editor is present, so its rule may
    // dereference them; without them this answers nothing, and hasWhatItNeeds() greys the item
    // instead.
    if (rules.refused && hasWhatItNeeds(rules, context)) {
        return rules.refused(context);
    }
    return std::nullopt;
}

ActionContext ActionRegistry::context() const {
    return context_ ? context_() : ActionContext{};
}

std::optional<QString> ActionRegistry::refusal(std::string_view selector) const {
    return refusal(RunRequest::forNote(std::string(selector)));
}

std::optional<QString> ActionRegistry::refusal(const RunRequest& request) const {
    const Entry* found = entry(request.selector);
    return found != nullptr ? refusal(found->rules, request, context()) : std::nullopt;
}

bool ActionRegistry::refuses(const Entry& found, const RunRequest& request,
                             const ActionContext& context) const {
    // A key, a palette pick or another program's request reaches an action
    // whose menu item would be greyed: it is told why rather than left
    // guessing. Menus, keys, palette picks and outside requests all come
    // through here.
    const std::optional<QString> why = refusal(found.rules, request, context);
    // An empty reason still refuses, as has_value() below answers, but shows no alert.
    if (why && !why->isEmpty()) {
        platform::AlertPresenter::current().runModal({*why, QString(), {}});
    }
    return why.has_value();
}

RunOutcome ActionRegistry::act(const Entry& found, const RunRequest& request, QObject* sender) const {
    const ActionContext now = context();
    // Refusal comes before the needs check. A refused action alerts even with no window, while an
    // action that is not refused but lacks its window or editor returns NoRun without a word.
    if (refuses(found, request, now)) {
        return RunOutcome::Refused;
    }
    if (!hasWhatItNeeds(found.rules, now)) {
        return RunOutcome::NoRun;
    }
    RunOutcome outcome = RunOutcome::NoRun;
    // An action with run gets the request and reports whether a run started; any other gets the
    // context and sender and ends as NoRun.
    if (!found.rules.run) {
        found.rules.trigger(now, sender);
    } else if (found.rules.run(request)) {
        outcome = RunOutcome::RunStarted;
    }
    // What the action did may be what another action's rule reads: a toggle
    // flips a check mark, a run makes Repeat possible.
    refresh();
    return outcome;
}

bool ActionRegistry::perform(std::string_view selector, QObject* sender) const {
    const Entry* found = entry(selector);
    if (found == nullptr) {
        return false;
    }
    // Answers true whether the action ran, was refused or lacked its context; the RunOutcome is
    // dropped.
    act(*found, RunRequest::forNote(std::string(selector)), sender);
    return true;
}

RunOutcome ActionRegistry::perform(const RunRequest& request) const {
    const Entry* found = entry(request.selector);
    return found != nullptr ? act(*found, request, nullptr) : RunOutcome::NoAction;
}

MenuItemState ActionRegistry::state(const std::string& selector, const ActionRules& rules,
                                    const ActionContext& context) const {
    MenuItemState state;
    const std::optional<QString> refused = refusal(rules, RunRequest::forNote(selector), context);
    state.enabled = !refused && hasWhatItNeeds(rules, context) && (!rules.enabled || rules.enabled(context));
    // Only actions that can be refused set a tooltip here, where an empty string clears a reason
    // shown earlier; any other action keeps the tooltip its item already has.
    if (rules.unavailable || rules.startsRun || rules.changesNote || rules.refused) {
        state.toolTip = refused.value_or(QString());
    }
    // greyedWhy is asked whenever nothing refuses, and it replaces the tooltip set above; when it
    // answers nothing, the tooltip becomes empty.
    if (rules.greyedWhy && !refused) {
        state.toolTip = rules.greyedWhy().value_or(QString());
    }
    if (rules.checked) {
        state.checked = rules.checked(context);
    }
    if (rules.title) {
        state.title = rules.title();
    }
    return state;
}

MenuItemState ActionRegistry::state(std::string_view selector) const {
    const Entry* found = entry(selector);
    return found != nullptr ? state(std::string(selector), found->rules, context()) : MenuItemState{};
}

void ActionRegistry::validate(std::string_view selector) const {
    if (QAction* item = action(selector)) {
        showState(*item, state(selector));
    }
}

void ActionRegistry::refresh() const {
    const ActionContext now = context();
    for (const auto& [selector, entry] : entries_) {
        showState(*entry.action, state(selector, entry.rules, now));
    }
    // Followers are looked up by their object name through the public state(). One whose name
    // matches no selector gets the default state: enabled, no check mark, title and tooltip
    // untouched.
    for (const QPointer<QAction>& item : followers_) {
        if (item != nullptr) {
            showState(*item, state(item->objectName().toStdString()));
        }
    }
}

void ActionRegistry::recheckMachine() const {
    const ActionContext now = context();
    for (const auto& [selector, entry] : entries_) {
        // Only actions with an unavailable rule are refreshed, so no other action's rules are
        // asked.
        if (entry.rules.unavailable) {
            showState(*entry.action, state(selector, entry.rules, now));
        }
    }
}

void ActionRegistry::follow(QAction& item) {
    // Destroyed items are dropped first, so the list does not grow with dead pointers over many
    // calls; the new item is shown its state at once.
    std::erase_if(followers_, [](const QPointer<QAction>& kept) { return kept == nullptr; });
    followers_.emplace_back(&item);
    showState(item, state(item.objectName().toStdString()));
}

void showState(QAction& item, const MenuItemState& state) {
    item.setEnabled(state.enabled);
    // setCheckable(false) removes any check mark when the rules have no checked rule. Title and
    // tooltip are written only when present, so a state without them leaves the item's own.
    item.setCheckable(state.checked.has_value());
    if (state.checked) {
        item.setChecked(*state.checked);
    }
    if (state.title) {
        item.setText(menuItemText(*state.title));
    }
    if (state.toolTip) {
        item.setToolTip(*state.toolTip);
    }
}

}  // namespace scrivloom

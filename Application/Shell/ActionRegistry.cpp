#include "Application/Shell/ActionRegistry.h"

#include <QAction>
#include <cstdio>
#include <cstdlib>

#include "Platform/AppKit/Alert.h"

namespace scrivloom {

ActionRules ActionRules::doing(std::function<void()> action) {
    return sending([action = std::move(action)](QObject*) { action(); });
}

ActionRules ActionRules::sending(std::function<void(QObject* sender)> action) {
    ActionRules rules;
    rules.trigger = std::move(action);
    return rules;
}

ActionRules ActionRules::running(std::function<bool(const RunRequest& request)> action) {
    ActionRules rules;
    rules.run = std::move(action);
    return rules;
}

ActionRules ActionRules::enabledWhile(std::function<bool()> rule) && {
    enabled = std::move(rule);
    return std::move(*this);
}

ActionRules ActionRules::checkedWhile(std::function<bool()> rule) && {
    checked = std::move(rule);
    return std::move(*this);
}

ActionRules ActionRules::titled(std::function<std::optional<QString>()> rule) && {
    title = std::move(rule);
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

ActionRegistry::ActionRegistry(ActionRefusals refusals) : refusals_(std::move(refusals)) {}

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
    auto* action = new QAction();
    action->setObjectName(QString::fromStdString(selector));
    QObject::connect(action, &QAction::triggered, action,
                     [this, selector, action] { perform(selector, action); });
    entries_.emplace(selector, Entry{action, std::move(rules)});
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

std::optional<QString> ActionRegistry::refusal(const ActionRules& rules, const RunRequest& request) const {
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
        return refusals_.change();
    }
    return std::nullopt;
}

std::optional<QString> ActionRegistry::refusal(std::string_view selector) const {
    return refusal(RunRequest::forNote(std::string(selector)));
}

std::optional<QString> ActionRegistry::refusal(const RunRequest& request) const {
    const Entry* found = entry(request.selector);
    return found != nullptr ? refusal(found->rules, request) : std::nullopt;
}

bool ActionRegistry::refuses(const Entry& found, const RunRequest& request) const {
    // A key, a palette pick or another program's request reaches an action
    // whose menu item would be greyed: it is told why rather than left
    // guessing. Menus, keys, palette picks and outside requests all come
    // through here.
    const std::optional<QString> why = refusal(found.rules, request);
    if (why && !why->isEmpty()) {
        platform::AlertPresenter::current().runModal({*why, QString(), {}});
    }
    return why.has_value();
}

bool ActionRegistry::perform(std::string_view selector, QObject* sender) const {
    const Entry* found = entry(selector);
    if (found == nullptr) {
        return false;
    }
    const RunRequest request = RunRequest::forNote(std::string(selector));
    if (refuses(*found, request)) {
        return true;
    }
    if (found->rules.run) {
        found->rules.run(request);
    } else {
        found->rules.trigger(sender);
    }
    return true;
}

RunOutcome ActionRegistry::perform(const RunRequest& request) const {
    const Entry* found = entry(request.selector);
    if (found == nullptr) {
        return RunOutcome::NoAction;
    }
    if (refuses(*found, request)) {
        return RunOutcome::Refused;
    }
    if (!found->rules.run) {
        found->rules.trigger(nullptr);
        return RunOutcome::NoRun;
    }
    return found->rules.run(request) ? RunOutcome::RunStarted : RunOutcome::NoRun;
}

MenuItemState ActionRegistry::state(std::string_view selector) const {
    MenuItemState state;
    const Entry* found = entry(selector);
    if (found == nullptr) {
        return state;
    }
    const ActionRules& rules = found->rules;
    const std::optional<QString> refused = refusal(rules, RunRequest::forNote(std::string(selector)));
    state.enabled = !refused && (!rules.enabled || rules.enabled());
    if (rules.unavailable || rules.startsRun || rules.changesNote) {
        state.toolTip = refused.value_or(QString());
    }
    if (rules.checked) {
        state.checked = rules.checked();
    }
    if (rules.title) {
        state.title = rules.title();
    }
    return state;
}

void ActionRegistry::validate(std::string_view selector) const {
    if (QAction* item = action(selector)) {
        showState(*item, state(selector));
    }
}

void showState(QAction& item, const MenuItemState& state) {
    item.setEnabled(state.enabled);
    item.setCheckable(state.checked.has_value());
    if (state.checked) {
        item.setChecked(*state.checked);
    }
    if (state.title) {
        item.setText(*state.title);
    }
    if (state.toolTip) {
        item.setToolTip(*state.toolTip);
    }
}

}  // namespace scrivloom

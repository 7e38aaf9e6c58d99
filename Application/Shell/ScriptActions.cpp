#include "Application/Shell/ScriptActions.h"

#include <QMenu>
#include <QPointer>

#include "Application/Pipelines/ZRunScript.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/MenuItemText.h"
#include "Application/Shell/ScriptMenuItem.h"
#include "Application/Shell/Selectors.h"

namespace scrivloom {

namespace {

// The Scripts menu's fixed items, before the scripts themselves; empty: a
// separator.
constexpr const char* kFixedItems[] = {selectors::kQuickRunScript,    selectors::kRepeatLastScript,      "",
                                       selectors::kOpenScriptsFolder, selectors::kRevealCustomLinksFile, ""};

}  // namespace

const QString ScriptActions::kScriptsMenuTitle = QStringLiteral("Scripts");

ScriptActions::ScriptActions(CommandRunner& runner, ActionRegistry& actions,
                             std::function<NotePane*()> frontEditor)
    : runner_(&runner), actions_(&actions), frontEditor_(std::move(frontEditor)) {
    addActions();
}

void ScriptActions::addActions() {
    actions_->add(selectors::kRunScriptTuple, ActionRules::running([this](const RunRequest& request) {
                                                  return runScriptTuple(request);
                                              }).startingRun());
    actions_->add(selectors::kRunScript,
                  ActionRules::sending([this](QObject* sender) { runScript(sender); }).startingRun());
    actions_->add(
        selectors::kRepeatLastScript,
        ActionRules::running([this](const RunRequest& request) { return repeatLastScript(request); })
            // Control-R already repeats the last command, so the script keys add Alt.
            .shownAs(QStringLiteral("Repeat Last Script"),
                     {QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_R)})
            .enabledWhile([this] { return lastScript_.has_value(); })
            .titled([this]() -> std::optional<QString> {
                if (!lastScript_) {
                    return std::nullopt;
                }
                return QStringLiteral("Repeat ") + lastScript_->name();
            })
            .startingRun());
}

void ScriptActions::rebuildScriptsMenu(QMenu& menu) {
    // The bar's menu carries its keyboard letter in its title.
    if (QString(menu.title()).remove(u'&') != kScriptsMenuTitle) {
        return;
    }
    // Items made at the last opening go now, not when the menu does.
    for (QAction* item : menu.actions()) {
        menu.removeAction(item);
        if (item->parent() == &menu) {
            item->deleteLater();
        }
    }
    QPointer<ScriptActions> weakSelf(this);
    for (const char* selector : kFixedItems) {
        if (*selector == '\0') {
            menu.addSeparator();
        } else {
            menu.addAction(actions_->action(selector));
        }
    }
    for (const ScriptManager::JSScript& script : ScriptManager::shared().scripts()) {
        auto* item = new ScriptMenuItem(menuItemText(script.name()), &menu);
        item->setObjectName(QString::fromLatin1(selectors::kRunScript));
        item->jsScript = script;
        actions_->follow(*item);
        menu.addAction(item);
        connect(item, &QAction::triggered, this, [weakSelf, item] {
            if (weakSelf) {
                weakSelf->runScript(item);
            }
        });
    }
}

void ScriptActions::runScript(QObject* sender) {
    const auto* item = qobject_cast<const ScriptMenuItem*>(sender);
    if (item == nullptr || !item->jsScript) {
        return;
    }
    runScript(*item->jsScript);
}

bool ScriptActions::runScriptTuple(const RunRequest& request) {
    if (request.name.isEmpty()) {
        return false;
    }
    for (const ScriptManager::JSScript& script : ScriptManager::shared().scripts()) {
        if (script.name() == request.name) {
            return runScript(script, request);
        }
    }
    return false;
}

bool ScriptActions::repeatLastScript(const RunRequest& request) {
    return lastScript_ && runScript(*lastScript_, request);
}

bool ScriptActions::runScript(const ScriptManager::JSScript& script, const RunRequest& request) {
    // The Scripts menu's own items reach a script without perform(), which
    // refuses a run while runs wait.
    if (runner_->runRefusal(request)) {
        return false;
    }
    saveNoteBeforeScript();
    runner_->runCommand(std::make_shared<ZRunScript>(script), kScriptRunKind, request);
    lastScript_ = script;
    return true;
}

void ScriptActions::saveNoteBeforeScript() {
    // The note is written before saveNote returns; the completion only
    // tells of the upload, which needs no waiting for.
    if (NotePane* editor = currentTextEditorViewController(); editor != nullptr && editor->isDirty()) {
        editor->saveNote({});
    }
}

}  // namespace scrivloom

#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Application/Editor/NotePane.h"
#include "Application/Pipelines/ScriptManager.h"
#include "Application/Shell/CompletionKind.h"
#include "Application/Shell/RunRequest.h"

class QMenu;

namespace scrivloom {

class ActionRegistry;
class CommandRunner;

// The user's scripts as the shell offers them: the Scripts menu, a run of a
// script as a command, and the script of the latest run, which "Repeat Last
// Script" runs again. Owned by the application delegate; the runner and the
// actions it is made with outlive it. Main thread only.
class ScriptActions : public QObject {
    Q_OBJECT

public:
    // Adds `runScriptTuple:`, `runScript:` and `repeatLastScript:` to
    // `actions`. `frontEditor` answers the editor whose note a script run
    // saves first, or null.
    ScriptActions(CommandRunner& runner, ActionRegistry& actions, std::function<NotePane*()> frontEditor);

    // The title of the menu that rebuildScriptsMenu fills.
    static const QString kScriptsMenuTitle;
    // A script reports its own failures, and a success without text has
    // nothing to say, so no run of it shows the general failure message.
    static constexpr CompletionKind kScriptRunKind = CompletionKind::AlwaysQuiet;

    // Refills the Scripts menu as it opens: "Run Script…", "Repeat Last
    // Script", "Open Scripts Folder", "Reveal Secret Custom Links File" and
    // one item per script in the scripts folder's order. A menu with any
    // other title is left as it is.
    void rebuildScriptsMenu(QMenu& menu);
    // Runs the script of a Scripts menu item; nothing for any other sender
    // or an item without a script.
    void runScript(QObject* sender);
    // Runs, for `request`, the first script whose name is the name of the
    // palette entry it was picked as; nothing for a request without a name
    // or without a script of that name.
    bool runScriptTuple(const RunRequest& request);
    // Runs lastScript again on the input `request` brings; nothing before
    // the first script run.
    bool repeatLastScript(const RunRequest& request);
    // Runs `script` for `request` as a command with kScriptRunKind and keeps
    // it as lastScript; nothing while a run for `request` would have to
    // wait. Unsaved changes of the note are saved first (see
    // saveNoteBeforeScript). Each answers whether a run started.
    bool runScript(const ScriptManager::JSScript& script, const RunRequest& request = {});
    // Writes the note now when it has unsaved changes: a script may take
    // much memory before its limit stops it, and a process the system kills
    // for that takes the changes along.
    void saveNoteBeforeScript();

    // The script of the latest script run; nothing before the first.
    const std::optional<ScriptManager::JSScript>& lastScript() const { return lastScript_; }

private:
    void addActions();
    NotePane* currentTextEditorViewController() const { return frontEditor_(); }

    CommandRunner* runner_;
    ActionRegistry* actions_;
    std::function<NotePane*()> frontEditor_;
    std::optional<ScriptManager::JSScript> lastScript_;
};

}  // namespace scrivloom

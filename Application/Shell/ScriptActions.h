#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Application/Pipelines/ScriptManager.h"
#include "Application/Shell/CompletionKind.h"
#include "Application/Shell/NoteEditing.h"

class QMenu;

namespace scrivloom {

class ActionRegistry;
class CommandPalette;
class CommandRunner;

// The user's scripts as the shell offers them: the Scripts menu, a run of a
// script as a command, and the script of the latest run, which "Repeat Last
// Script" runs again. Owned by the application delegate; the runner, the
// actions and the palette it is made with outlive it. Main thread only.
class ScriptActions : public QObject {
    Q_OBJECT

public:
    // Adds `runScriptTuple:`, `runScript:` and `repeatLastScript:` to
    // `actions`. `frontEditor` answers the editor whose note a script run
    // saves first, or null.
    ScriptActions(CommandRunner& runner, ActionRegistry& actions, const CommandPalette& palette,
                  std::function<NoteEditing*()> frontEditor);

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
    // Runs the first script whose name is the name of the palette's
    // theCommandTuple; nothing without a pick or a script of that name.
    void runScriptTuple();
    // Runs lastScript again on fresh input; nothing before the first script run.
    void repeatLastScript();
    // Runs `script` as a command with kScriptRunKind and keeps it as
    // lastScript; nothing while a run is under way. Unsaved changes of the
    // note are saved first (see saveNoteBeforeScript).
    void runScript(const ScriptManager::JSScript& script);
    // Writes the note now when it has unsaved changes: a script may take
    // much memory before its limit stops it, and a process the system kills
    // for that takes the changes along.
    void saveNoteBeforeScript();

    // The script of the latest script run; nothing before the first.
    const std::optional<ScriptManager::JSScript>& lastScript() const { return lastScript_; }

private:
    void addActions();
    NoteEditing* currentTextEditorViewController() const { return frontEditor_(); }

    CommandRunner* runner_;
    ActionRegistry* actions_;
    const CommandPalette* palette_;
    std::function<NoteEditing*()> frontEditor_;
    std::optional<ScriptManager::JSScript> lastScript_;
};

}  // namespace scrivloom

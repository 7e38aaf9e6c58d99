#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "Application/Commands/CommandItem.h"
#include "Application/Editor/NotePane.h"
#include "Application/Pipelines/ZRunPipeline.h"

namespace scrivloom {

class AboutWindowController;
class ActionRegistry;
class CommandPalette;
class CommandRunner;
class OutsideRequests;
class PrefsWindowController;
class ScriptActions;
class VisualEditorWindowController;

// The application's windows of their own: the preferences, About and the
// pipeline editor, with the actions that show them. Owned by the
// application delegate; the runner, the palette and the scripts it is made
// with outlive it. Main thread only.
class ApplicationWindows : public QObject {
    Q_OBJECT

public:
    // Adds `showPreferencesWindow:`, `about:` and `showPipelineEditor:` to
    // `actions`. `frontEditor` answers the editor whose window a window
    // opens over, or null.
    ApplicationWindows(ActionRegistry& actions, CommandRunner& runner, CommandPalette& palette,
                       ScriptActions& scripts, const OutsideRequests& outside,
                       std::function<NotePane*()> frontEditor);
    ~ApplicationWindows() override;

    // Made on first use and kept as long as this object.
    PrefsWindowController& prefsWindowController();
    // Shows the preferences window (`showPreferencesWindow:`).
    void showPreferencesWindow();
    // Made at once; its window loads at the first showing.
    AboutWindowController& aboutWindowController() { return *aboutWindowController_; }
    // Shows the About window centred and in front (`about:`).
    void about();

    // Made on first use and kept as long as this object; it opens the
    // palette for new nodes and runs its pipeline through the runner.
    VisualEditorWindowController& visualEditorWindowController();
    // Shows the pipeline editor's window (`showPipelineEditor:`).
    void showPipelineEditor();
    // The command a pipeline node runs for its palette entry: a catalogue
    // command, or the user's script of that name; no command for anything
    // else. Its failure without text is quiet when its own run's would be.
    static ZRunPipeline::StepCommand pipelineCommand(const CommandItem& item);

private:
    CommandRunner* runner_;
    CommandPalette* palette_;
    ScriptActions* scripts_;
    const OutsideRequests* outside_;
    std::function<NotePane*()> frontEditor_;
    std::unique_ptr<PrefsWindowController> prefsWindowController_;
    std::unique_ptr<AboutWindowController> aboutWindowController_;
    std::unique_ptr<VisualEditorWindowController> visualEditorWindowController_;
};

}  // namespace scrivloom

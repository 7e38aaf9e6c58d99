#pragma once

#include <memory>

#include "Application/Commands/FrontEditor.h"
#include "Application/Commands/InputWindowController.h"

namespace scrivloom {

// What commands use of the application shell: the sheet host their prompts
// are shown on, and the front editor. Nothing installs it anywhere: the one
// who starts a run hands it to the command (Command::shell), as the
// application's runner hands its delegate; a run given none (tests of plain
// commands, command-line use) finds no editor and shows no sheet.
class ShellServices {
public:
    virtual ~ShellServices() = default;

    // The front editor, or nothing when no window holds one.
    virtual FrontEditor* currentTextEditorViewController() = 0;
    // Begins `sheet` on the front editor's window. False when there is no
    // front editor with a window: nothing is shown.
    virtual bool beginSheet(const std::shared_ptr<InputWindowController>& sheet) = 0;
    // Ends `sheet` on the front editor's window (nothing when there is none).
    virtual void endSheet(const std::shared_ptr<InputWindowController>& sheet) = 0;
};

}  // namespace scrivloom

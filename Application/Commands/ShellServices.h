#pragma once

#include <memory>

#include "Application/Commands/FrontEditor.h"
#include "Application/Commands/InputWindowController.h"

namespace scrivloom {

// What commands use of the application shell. The running application installs
// its delegate here; with none installed (tests of plain commands, command-line
// use) commands find no editor and show no sheet.
class ShellServices {
public:
    virtual ~ShellServices() = default;

    static ShellServices* current();
    static void setCurrent(ShellServices* services);

    // The front editor, or nothing when no window holds one.
    virtual FrontEditor* currentTextEditorViewController() = 0;
    // Begins `sheet` on the front editor's window. False when there is no
    // front editor with a window: nothing is shown.
    virtual bool beginSheet(const std::shared_ptr<InputWindowController>& sheet) = 0;
    // Ends `sheet` on the front editor's window (nothing when there is none).
    virtual void endSheet(const std::shared_ptr<InputWindowController>& sheet) = 0;
};

}  // namespace scrivloom

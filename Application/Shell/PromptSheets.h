#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Application/Commands/InputWindowController.h"

class QWidget;

namespace scrivloom {

class InputSheet;

// The prompts shown as sheets on the front editor's window, from begin()
// until the prompt ends its sheet. Owned by the application delegate, which
// begins and ends them for every command (ShellServices). Main thread only.
class PromptSheets {
public:
    // `frontWindow` answers the window the next sheet goes on, or null when
    // no editor is in one.
    explicit PromptSheets(std::function<QWidget*()> frontWindow);
    ~PromptSheets();
    PromptSheets(const PromptSheets&) = delete;
    PromptSheets& operator=(const PromptSheets&) = delete;

    // Shows `sheet` on the front window; false (nothing shown) without a
    // prompt or a window.
    bool begin(const std::shared_ptr<InputWindowController>& sheet);
    // Takes `sheet` away; nothing when it is not shown.
    void end(const std::shared_ptr<InputWindowController>& sheet);

private:
    std::function<QWidget*()> frontWindow_;
    std::vector<std::pair<std::shared_ptr<InputWindowController>, QPointer<InputSheet>>> shown_;
};

}  // namespace scrivloom

#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace scrivloom {

// The single-line prompt sheet as commands fill it in. The shell shows it as a
// sheet on the front editor's window; the callbacks never end the sheet
// themselves: the caller ends it through the ShellServices::endSheet of the shell that
// showed it.
class InputWindowController {
public:
    virtual ~InputWindowController() = default;

    std::optional<QString> title;
    // The title of the sheet's own window: short (the name of what asks), as
    // window managers cut long titles off; the prompt itself is `title`.
    QString windowTitle;
    QString defaultInput;
    // Masks what is typed (passwords); the answer is never stored by the sheet.
    bool isSecure = false;
    std::function<void(std::optional<QString> input)> didOK;
    std::function<void()> didCancel;
};

// The multi-line prompt sheet: the same fields, with an input that takes
// line breaks as typed.
class LargeInputWindowController : public InputWindowController {};

}  // namespace scrivloom

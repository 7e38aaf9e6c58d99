#pragma once

#include <QString>
#include <functional>
#include <string>

namespace scrivloom {

class ShellServices;

// What a prompting command asks: the sheet's title, the text it starts with
// (usually the last confirmed answer), whether typing is masked, and the name
// of the command that asks, which titles the sheet's window.
class StringSetting;

struct PromptRequest {
    QString title;
    QString defaultInput;
    bool isSecure = false;
    QString windowTitle;
};

// Shows the single-line prompt sheet on the window of `shell`'s front editor
// (a command passes the shell its run was given, Command::shell). OK: ends
// the sheet, then calls onOK with the typed text ("" when the sheet gave
// none). Cancel: ends the sheet, then calls onCancel. Returns false and calls
// nothing when no sheet can be shown (no shell, no editor, no window). The
// shell must outlive the sheet it shows.
bool showPrompt(ShellServices* shell, const PromptRequest& request, std::function<void(QString)> onOK,
                std::function<void()> onCancel);

// The stored answer of a prompting command: the string in `setting`, or `fallback` when missing.
QString storedPromptAnswer(const StringSetting& setting, const QString& fallback);

}  // namespace scrivloom

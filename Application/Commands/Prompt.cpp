#include "Application/Commands/Prompt.h"

#include <memory>

#include "Application/Commands/Settings.h"
#include "Application/Commands/ShellServices.h"

namespace scrivloom {

namespace {

// The sheet never ends itself; whoever answers it ends it on the front
// editor's window before the command goes on.
void endSheet(ShellServices& shell, const std::weak_ptr<InputWindowController>& weakSheet) {
    if (auto sheet = weakSheet.lock()) {
        shell.endSheet(sheet);
    }
}

}  // namespace

bool showPrompt(ShellServices* shell, const PromptRequest& request, std::function<void(QString)> onOK,
                std::function<void()> onCancel) {
    if (!shell) {
        return false;
    }
    auto* editor = shell->currentTextEditorViewController();
    if (!editor || !editor->hasWindow()) {
        return false;
    }
    auto sheet = std::make_shared<InputWindowController>();
    sheet->title = request.title;
    sheet->defaultInput = request.defaultInput;
    sheet->isSecure = request.isSecure;
    sheet->windowTitle = request.windowTitle;
    // Weak: the shell owns the sheet while it is shown, and the sheet owns
    // these callbacks.
    const std::weak_ptr<InputWindowController> weakSheet = sheet;
    sheet->didOK = [shell, weakSheet, onOK = std::move(onOK)](std::optional<QString> input) {
        // Kept locally: ending the sheet may destroy this callback.
        const auto callback = onOK;
        endSheet(*shell, weakSheet);
        if (callback) {
            callback(input.value_or(QString()));
        }
    };
    sheet->didCancel = [shell, weakSheet, onCancel = std::move(onCancel)] {
        const auto callback = onCancel;
        endSheet(*shell, weakSheet);
        if (callback) {
            callback();
        }
    };
    return shell->beginSheet(sheet);
}

QString storedPromptAnswer(const StringSetting& setting, const QString& fallback) {
    const auto stored = setting.get();
    return stored ? QString::fromStdString(*stored) : fallback;
}

}  // namespace scrivloom

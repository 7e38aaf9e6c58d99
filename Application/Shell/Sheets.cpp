#include <algorithm>

#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/InputSheet.h"

namespace scrivloom {

bool AppDelegate::beginSheet(const std::shared_ptr<InputWindowController>& sheet) {
    NoteEditing* editor = currentTextEditorViewController();
    if (!sheet || editor == nullptr || editor->window() == nullptr) {
        return false;
    }
    auto* view = new InputSheet(sheet, editor->window());
    sheets_.emplace_back(sheet, view);
    view->open();
    return true;
}

void AppDelegate::endSheet(const std::shared_ptr<InputWindowController>& sheet) {
    const auto found = std::find_if(sheets_.begin(), sheets_.end(),
                                    [&sheet](const auto& shown) { return shown.first == sheet; });
    if (found == sheets_.end()) {
        return;
    }
    const QPointer<InputSheet> view = found->second;
    sheets_.erase(found);
    if (view) {
        view->hide();
        // The prompt may end its sheet from inside the sheet's own button
        // handler, so the dialog goes away only after that returns.
        view->deleteLater();
    }
}

}  // namespace scrivloom

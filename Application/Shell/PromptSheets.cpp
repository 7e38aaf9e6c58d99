#include "Application/Shell/PromptSheets.h"

#include <algorithm>

#include "Application/Shell/InputSheet.h"

namespace scrivloom {

PromptSheets::PromptSheets(std::function<QWidget*()> frontWindow) : frontWindow_(std::move(frontWindow)) {}

PromptSheets::~PromptSheets() = default;

bool PromptSheets::begin(const std::shared_ptr<InputWindowController>& sheet) {
    QWidget* window = sheet ? frontWindow_() : nullptr;
    if (window == nullptr) {
        return false;
    }
    auto* view = new InputSheet(sheet, window);
    shown_.emplace_back(sheet, view);
    view->open();
    return true;
}

void PromptSheets::end(const std::shared_ptr<InputWindowController>& sheet) {
    const auto found = std::find_if(shown_.begin(), shown_.end(),
                                    [&sheet](const auto& shown) { return shown.first == sheet; });
    if (found == shown_.end()) {
        return;
    }
    const QPointer<InputSheet> view = found->second;
    shown_.erase(found);
    if (view) {
        view->hide();
        // The prompt may end its sheet from inside the sheet's own button
        // handler, so the dialog goes away only after that returns.
        view->deleteLater();
    }
}

}  // namespace scrivloom

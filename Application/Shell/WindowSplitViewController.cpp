#include "Application/Shell/WindowSplitViewController.h"

#include "Application/Commands/Settings.h"
#include "Application/Shell/ToolbarIdentifiers.h"

namespace scrivloom {

namespace {

// The narrowest the note gets, in letters of the window's font (the note's
// own font is larger): a line of a few words.
constexpr int kMinimumNoteLetters = 36;

}  // namespace

WindowSplitViewController::WindowSplitViewController(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setChildrenCollapsible(false);
    // The divider needs no extra grab area beyond its own handle.
    setHandleWidth(1);
}

void WindowSplitViewController::setItems(QWidget* detail, QWidget* info) {
    detailItem_ = detail;
    infoItem_ = info;
    addWidget(detail);
    addWidget(info);
    // The panel keeps its width as the window narrows: without a floor of
    // its own the note would shrink to a letter per line.
    detail->setMinimumWidth(kMinimumNoteLetters * detail->fontMetrics().averageCharWidth());
    setStretchFactor(indexOf(detail), 1);
    setStretchFactor(indexOf(info), 0);
}

bool WindowSplitViewController::isInfoCollapsed() const {
    return infoItem_ == nullptr || infoItem_->isHidden();
}

void WindowSplitViewController::setInfoCollapsed(bool collapsed) {
    if (infoItem_ != nullptr) {
        infoItem_->setHidden(collapsed);
    }
}

void WindowSplitViewController::toggleInfoSidebar() {
    setInfoCollapsed(!isInfoCollapsed());
    settings::hideSideBar().set(isInfoCollapsed());
}

ToolbarItemState WindowSplitViewController::validateToolbarItem(const QString& identifier) const {
    if (identifier == ToolbarIdentifiers::infoSidebar()) {
        return {true, isInfoCollapsed() ? tr("Show info panel") : tr("Hide info panel")};
    }
    return {false, std::nullopt};
}

}  // namespace scrivloom

#include "Application/Editor/SelectableLabel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>

namespace scrivloom {

SelectableLabel::SelectableLabel(QWidget* parent) : QLabel(parent) {
    setSelectable(true);
}

void SelectableLabel::setSelectable(bool selectable) {
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    // Set after the flags, which would give the label the focus at a click.
    setFocusPolicy(Qt::NoFocus);
}

bool SelectableLabel::isSelectable() const {
    return textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
}

void SelectableLabel::contextMenuEvent(QContextMenuEvent* event) {
    if (!isSelectable()) {
        event->ignore();
        return;
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(tr("&Copy"));
    copy->setEnabled(hasSelectedText());
    // What is selected when Copy is chosen: the label may have shown a new
    // text, without a selection, while the menu was open.
    connect(copy, &QAction::triggered, this, [this] {
        if (hasSelectedText()) {
            QGuiApplication::clipboard()->setText(selectedText());
        }
    });
    menu->popup(event->globalPos());
    event->accept();
}

}  // namespace scrivloom

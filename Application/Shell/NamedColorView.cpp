/*
 * Keeps the colour the view paints, resolvedColor, in step with its two colour properties and the
 * application's appearance; each setter and each palette change ends in updateLayer, which works
 * the colour out again and repaints.
 */
#include "Application/Shell/NamedColorView.h"

#include <QEvent>

#include "Application/Editor/NamedColors.h"

namespace scrivloom {

NamedColorView::NamedColorView(QWidget* parent) : QWidget(parent) {}

void NamedColorView::setNamedBackgroundColor(const QString& name) {
    namedBackgroundColor_ = name;
    updateLayer();
}

void NamedColorView::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    updateLayer();
}

void NamedColorView::updateLayer() {
    resolved_ = backgroundColor_;
    // When the name is empty or namedColor yields nothing for it, backgroundColor stays the colour
    // shown.
    if (!namedBackgroundColor_.isEmpty()) {
        if (const auto named = namedColor(namedBackgroundColor_)) {
            resolved_ = *named;
        }
    }
    update();
}

void NamedColorView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        updateLayer();
    }
    QWidget::changeEvent(event);
}

}  // namespace scrivloom

#include "Application/Editor/StillView.h"

#include <QtWidgets/private/qplaintextedit_p.h>

#include <QPlainTextEdit>

namespace scrivloom {

void keepStillWhile(QPlainTextEdit& view, int topBlock, const std::function<void()>& change) {
    auto* base = static_cast<QPlainTextEditPrivate*>(QObjectPrivate::get(&view));
    QWidget* viewport = view.viewport();
    const int topRow = base->topLine;
    const qreal topFraction = base->topLineFracture;
    // Set without the repaint that turning updates back on asks for; one
    // already held back (a replacement made in slices) stays so.
    const bool held = viewport->testAttribute(Qt::WA_UpdatesDisabled);
    viewport->setAttribute(Qt::WA_UpdatesDisabled, true);
    change();
    viewport->setAttribute(Qt::WA_UpdatesDisabled, held);
    if (base->control->topBlock == topBlock && base->topLine == topRow) {
        base->topLineFracture = topFraction;
    }
}

}  // namespace scrivloom

#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "Damask/TextAlignmentConstraint.h"

namespace damask {

// The font metrics of a widget's own font, from Qt's font metrics.
class WidgetAlignmentItem : public AlignmentItem {
public:
    explicit WidgetAlignmentItem(QWidget* widget) : widget_(widget) {}
    // Nothing once the widget is gone.
    std::optional<FontMetrics> fontMetrics() const override;

private:
    QPointer<QWidget> widget_;
};

// Keeps two widgets aligned by a text metric: whenever either widget's font,
// size or position changes, the constraint's constant is recomputed and the
// first widget is moved vertically so that its top edge satisfies
//     first.top (relation) second.top + constant
// in the coordinates of the first widget's parent. Both widgets draw their text
// from their top edge (labels aligned to the top). Lives as long as its parent
// QObject, or until deleted; it never owns the widgets.
class WidgetTextAlignment : public QObject {
    Q_OBJECT
public:
    WidgetTextAlignment(QWidget* first, TextAlignmentConstraint::TextAttribute firstAttribute,
                        TextAlignmentConstraint::Relation relation, QWidget* second,
                        TextAlignmentConstraint::TextAttribute secondAttribute, QObject* parent = nullptr);

    const TextAlignmentConstraint& constraint() const { return *constraint_; }

    // Recomputes the constant and moves the first widget.
    void realign();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> first_;
    QPointer<QWidget> second_;
    std::unique_ptr<TextAlignmentConstraint> constraint_;
    bool moving_ = false;
};

}  // namespace damask

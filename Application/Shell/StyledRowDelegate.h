#pragma once

#include <QIcon>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

#include "Platform/Text/AttributedString.h"

namespace scrivloom {

// What one row of a list draws: an optional 20 × 20 image, then a space's
// width, then styled text.
struct StyledRow {
    std::optional<QIcon> image;
    platform::AttributedString text;
    // Why the row cannot act now; nothing: it can. Such a row is drawn
    // greyed, with the reason as its tooltip.
    std::optional<QString> refusal = std::nullopt;
};

// Draws rows that the owner styles itself (the palette's tagged titles) over
// the view's usual row background and selection.
class StyledRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using RowSource = std::function<StyledRow(int row)>;

    StyledRowDelegate(RowSource rows, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    RowSource rows_;
};

}  // namespace scrivloom

#include "Application/Shell/StyledRowDelegate.h"

#include <QPainter>
#include <QStyle>
#include <cmath>

#include "Platform/AppKit/ItemViewRows.h"
#include "Platform/Text/AttributedTextLayout.h"

namespace scrivloom {

namespace {

constexpr int kImageSide = 20;
constexpr int kMargin = 6;

// The palette's colour group for an item in `state`, as the platform's own
// item views choose it.
QPalette::ColorGroup colorGroup(QStyle::State state) {
    if (!state.testFlag(QStyle::State_Enabled)) {
        return QPalette::Disabled;
    }
    return state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

}  // namespace

StyledRowDelegate::StyledRowDelegate(RowSource rows, QObject* parent)
    : QStyledItemDelegate(parent), rows_(std::move(rows)) {}

void StyledRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    platform::drawItemViewRowWithoutText(*painter, background);

    const StyledRow row = rows_(index.row());
    QRectF area = QRectF(option.rect).adjusted(kMargin, 0, -kMargin, 0);
    painter->save();
    if (row.image) {
        const QRect imageRect(int(area.left()), option.rect.center().y() - kImageSide / 2, kImageSide,
                              kImageSide);
        row.image->paint(painter, imageRect);
        area.setLeft(area.left() + kImageSide + option.fontMetrics.horizontalAdvance(QLatin1Char(' ')));
    }
    // A title wider than the row ends in "…" rather than wrapping into a
    // second line that the row's height cuts off.
    const platform::AttributedString text = platform::elidedToWidth(row.text, area.width());
    const QSizeF size = platform::boundingSize(text);
    area.setTop(area.top() + std::max(0.0, (area.height() - size.height()) / 2));
    // Title text without a colour of its own takes the row's text colour, so
    // it reads on the selection and in either appearance.
    QStyle::State state = option.state;
    if (row.refusal) {
        state &= ~QStyle::State_Enabled;
    }
    painter->setPen(option.palette.color(colorGroup(state), option.state.testFlag(QStyle::State_Selected)
                                                                ? QPalette::HighlightedText
                                                                : QPalette::Text));
    platform::drawAttributedString(*painter, text, area);
    painter->restore();
}

QSize StyledRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const StyledRow row = rows_(index.row());
    const QSizeF size = platform::boundingSize(row.text);
    const int imageWidth =
        row.image ? kImageSide + option.fontMetrics.horizontalAdvance(QLatin1Char(' ')) : 0;
    return {int(std::ceil(size.width())) + imageWidth + 2 * kMargin,
            std::max(kImageSide, int(std::ceil(size.height()))) + 6};
}

}  // namespace scrivloom

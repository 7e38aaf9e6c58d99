/*
 * Clears the text in its own copy of the option and has the widget's style, else the
 * application's, draw the row.
 */
#include "Platform/AppKit/ItemViewRows.h"

#include <QApplication>
#include <QStyle>

namespace platform {

void drawItemViewRowWithoutText(QPainter& painter, QStyleOptionViewItem option) {
    option.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, &painter, widget);
}

}  // namespace platform

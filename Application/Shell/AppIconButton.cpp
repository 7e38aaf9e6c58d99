/*
 * A tool button for one Dock icon choice; it keeps its icon number and draws or clears a border
 * from the public selected flag.
 */
#include "Application/Shell/AppIconButton.h"

#include <QApplication>
#include <QPalette>

namespace scrivloom {

AppIconButton::AppIconButton(int iconNumber, QWidget* parent) : QToolButton(parent), iconNumber_(iconNumber) {
    setAutoRaise(true);
}

void AppIconButton::refreshSelectionBorder() {
    // selected is a plain field, so a caller sets it and then calls this; the border takes the
    // palette's highlight colour, written with its alpha.
    if (selected) {
        const QColor border = QApplication::palette(this).color(QPalette::Highlight);
        setStyleSheet(
            QStringLiteral("QToolButton { border: 1px solid %1; }").arg(border.name(QColor::HexArgb)));
    } else {
        setStyleSheet(QStringLiteral("QToolButton { border: 0px; }"));
    }
    update();
}

}  // namespace scrivloom

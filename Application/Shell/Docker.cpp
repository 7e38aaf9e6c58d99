/*
 * Maps an icon number from the preferences to an image from the bundled resources. setIcon shows
 * it as the icon of the application and of every top-level window open now.
 */
#include "Application/Shell/Docker.h"

#include <QApplication>
#include <QWidget>

#include "Application/Shell/BundledImages.h"

namespace scrivloom {

std::optional<QString> Docker::iconName(long long number) {
    // Only 1 to 12 name alternatives. A value of 0, a negative number or 13 and up gives nothing,
    // and setIcon then shows the normal icon.
    if (number < 1 || number > kIconCount) {
        return std::nullopt;
    }
    return QStringLiteral("Icon%1").arg(number);
}

QIcon Docker::iconImage(long long number) {
    const auto name = iconName(number);
    if (!name) {
        return {};
    }
    QIcon icon = bundledImage(QStringLiteral("Choices/") + *name);
    // An alternative whose image cannot be loaded, say Icon7, shows Icon1 instead of a blank icon.
    return icon.isNull() ? bundledImage(QStringLiteral("Choices/Icon1")) : icon;
}

QIcon Docker::normalIcon() {
    return bundledImage(QStringLiteral("org.scrivloom.Scrivloom"));
}

void Docker::setIcon(long long number) {
    const QIcon icon = iconName(number) ? iconImage(number) : normalIcon();
    QApplication::setWindowIcon(icon);
    // Windows that were given an icon of their own keep it otherwise.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        window->setWindowIcon(icon);
    }
}

}  // namespace scrivloom

#include "Application/Shell/Docker.h"

#include <QApplication>
#include <QWidget>

#include "Platform/AppKit/Bundle.h"

namespace scrivloom {

namespace {

QIcon loadIcon(const QString& name) {
    const auto path = platform::Bundle::pathForResource(name, QStringLiteral("svg"));
    if (!path) {
        return {};
    }
    QIcon icon(*path);
    // A file that is there but does not draw counts as missing.
    return icon.pixmap(16).isNull() ? QIcon() : icon;
}

}  // namespace

std::optional<QString> Docker::iconName(long long number) {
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
    QIcon icon = loadIcon(QStringLiteral("Icons/Choices/") + *name);
    return icon.isNull() ? loadIcon(QStringLiteral("Icons/Choices/Icon1")) : icon;
}

QIcon Docker::normalIcon() {
    return loadIcon(QStringLiteral("Icons/org.scrivloom.Scrivloom"));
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

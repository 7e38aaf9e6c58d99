#include "Application/Shell/BundledImages.h"

#include "Platform/AppKit/Bundle.h"

namespace scrivloom {

QIcon bundledImage(const QString& name) {
    const auto path =
        platform::Bundle::pathForResource(QStringLiteral("Icons/") + name, QStringLiteral("svg"));
    if (!path) {
        return {};
    }
    QIcon icon(*path);
    // A file that is there but does not draw counts as missing.
    return icon.pixmap(16).isNull() ? QIcon() : icon;
}

QIcon namedImage(const QString& name) {
    const QIcon own = bundledImage(name);
    return own.isNull() ? QIcon::fromTheme(name) : own;
}

}  // namespace scrivloom

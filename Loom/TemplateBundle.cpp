/*
 * Wraps a folder as a page template; open() and resourceFolder() each check that the folder exists
 * at call time, while pagePath() only appends "index.html" without checking.
 */
#include "Loom/TemplateBundle.h"

#include <QFileInfo>

namespace loom {

std::optional<TemplateBundle> TemplateBundle::open(const QString& path) {
    if (!QFileInfo(path).isDir()) {
        return std::nullopt;
    }
    return TemplateBundle(path);
}

TemplateBundle TemplateBundle::defaultBundle() {
    std::optional<TemplateBundle> bundle = open(QStringLiteral(":/Loom_Down.bundle/LoomView.bundle"));
    if (!bundle) {
        // qFatal does not return, so the dereference below always has a bundle.
        qFatal("The library's page template \"LoomView.bundle\" is missing from its resources");
    }
    return *bundle;
}

std::optional<QString> TemplateBundle::resourceFolder() const {
    if (!QFileInfo(path_).isDir()) {
        return std::nullopt;
    }
    return path_;
}

QString TemplateBundle::pagePath() const {
    return path_ + QStringLiteral("/index.html");
}

}  // namespace loom

#pragma once

#include <QString>
#include <optional>

namespace loom {

// A page template: a folder whose "index.html" holds the placeholder
// "LOOM_HTML" once or more, next to the files the page refers to by relative
// paths (style sheets, images). The library carries a default one as a Qt
// resource; callers may name a folder of their own.
class TemplateBundle {
public:
    // The folder at `path` as a template bundle; nothing when it is not a folder.
    static std::optional<TemplateBundle> open(const QString& path);
    // The library's own template (":/Loom_Down.bundle/LoomView.bundle").
    static TemplateBundle defaultBundle();

    const QString& path() const { return path_; }
    // The folder whose whole content is copied next to each rendered page;
    // nothing once the folder has gone.
    std::optional<QString> resourceFolder() const;
    // The template page, "index.html" in the resource folder.
    QString pagePath() const;

private:
    explicit TemplateBundle(QString path) : path_(std::move(path)) {}

    QString path_;
};

}  // namespace loom

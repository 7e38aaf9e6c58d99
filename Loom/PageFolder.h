#pragma once

#include <QString>
#include <optional>

#include "Loom/LoomErrors.h"
#include "Loom/TemplateBundle.h"

namespace loom {

// What went wrong writing or loading a page: a library error, or a file
// error with the system's message.
struct LoomViewError {
    std::optional<LoomErrors> error;
    QString message;
};

// The temporary folders into which rendered pages are written. Each page
// goes into a new private folder (0700) under the system's temporary folder,
// in a sub-folder "Loom" that holds a copy of the template's files, so the
// page's relative paths resolve. Writing a page removes the folder of the
// page before it; clear() and the destructor remove the latest; nothing
// piles up.
class PageFolder {
public:
    PageFolder() = default;
    ~PageFolder();
    PageFolder(const PageFolder&) = delete;
    PageFolder& operator=(const PageFolder&) = delete;

    // Writes `page` as "index.html" beside a copy of `bundle`'s files, then
    // removes the previous page's folder. On failure the previous page stays.
    std::optional<LoomViewError> write(const TemplateBundle& bundle, const QString& page);

    // The "Loom" folder of the latest page; empty before the first.
    const QString& pageFolder() const { return pageFolder_; }
    QString pagePath() const;

    // Removes the latest page's folder; a failure to remove is ignored.
    void clear();

private:
    QString temporaryDirectory_;
    QString pageFolder_;
};

// Copies the files of folder `from` into folder `to` (made as needed), sub-folders included.
std::optional<LoomViewError> copyFolder(const QString& from, const QString& to);

}  // namespace loom

/*
 * Routes the general pasteboard through Installed, so a QtPasteboard is made on first use unless
 * another was installed. Also implements the writers of the in-memory pasteboard.
 */
#include "Platform/AppKit/Pasteboard.h"

#include "Platform/AppKit/Installed.h"
#include "Platform/AppKit/QtPasteboard.h"

namespace platform {

using GeneralPasteboard = Installed<Pasteboard, QtPasteboard>;

Pasteboard& Pasteboard::general() {
    return GeneralPasteboard::current();
}

std::shared_ptr<Pasteboard> Pasteboard::setGeneral(std::shared_ptr<Pasteboard> pasteboard) {
    return GeneralPasteboard::replace(std::move(pasteboard));
}

void MemoryPasteboard::setString(const QString& text) {
    text_ = text;
    fileURLs_.clear();
    ++changeCount_;
}

void MemoryPasteboard::setFileURLs(const std::vector<QUrl>& urls) {
    text_.reset();
    fileURLs_.clear();
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            fileURLs_.push_back(url);
        }
    }
    // The count rises on every call, even when every URL was dropped or the contents did not
    // change.
    ++changeCount_;
}

void MemoryPasteboard::clearContents() {
    text_.reset();
    fileURLs_.clear();
    ++changeCount_;
}

}  // namespace platform

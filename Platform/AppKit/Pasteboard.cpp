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
    ++changeCount_;
}

void MemoryPasteboard::clearContents() {
    text_.reset();
    ++changeCount_;
}

}  // namespace platform

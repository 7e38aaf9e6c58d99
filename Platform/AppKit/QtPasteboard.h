/*
 * Overrides every Pasteboard operation to act on QClipboard.
 */
#pragma once

#include "Platform/AppKit/Pasteboard.h"

namespace platform {

// The system clipboard through QClipboard. Needs a QGuiApplication.
class QtPasteboard : public Pasteboard {
public:
    QtPasteboard();
    std::optional<QString> string() const override;
    std::optional<QString> richTextString() const override;
    std::vector<QUrl> fileURLs() const override;
    void setString(const QString& text) override;
    void clearContents() override;
    long changeCount() const override;

private:
    // Shared so the clipboard's change handler, which holds only a weak reference, stops counting
    // once this pasteboard is destroyed.
    std::shared_ptr<long> changes_;
};

}  // namespace platform

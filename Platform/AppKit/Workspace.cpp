/*
 * Keeps one process-wide Workspace. shared returns the one set by setShared, or else a static
 * DesktopWorkspace that opens only valid URLs through QDesktopServices.
 */
#include "Platform/AppKit/Workspace.h"

#include <QDesktopServices>

namespace platform {
namespace {

class DesktopWorkspace final : public Workspace {
public:
    bool openURL(const QUrl& url) override { return url.isValid() && QDesktopServices::openUrl(url); }
};

Workspace*& installed() {
    static Workspace* workspace = nullptr;
    return workspace;
}

}  // namespace

Workspace& Workspace::shared() {
    static DesktopWorkspace desktop;
    return installed() != nullptr ? *installed() : desktop;
}

void Workspace::setShared(Workspace* workspace) {
    installed() = workspace;
}

}  // namespace platform

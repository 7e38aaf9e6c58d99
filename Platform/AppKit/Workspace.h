#pragma once

#include <QUrl>

namespace platform {

// Opens addresses with the programs the desktop associates with them. Main
// thread only.
class Workspace {
public:
    virtual ~Workspace() = default;

    // The installed workspace; the desktop's own (QDesktopServices) until
    // another is installed.
    static Workspace& shared();
    // Installs `workspace` (not owned) in place of the desktop's; null puts
    // the desktop's back. Tests use it to see what would have been opened.
    static void setShared(Workspace* workspace);

    // Opens `url`. False when it is not a valid address or no program could
    // be started for it.
    virtual bool openURL(const QUrl& url) = 0;
};

}  // namespace platform

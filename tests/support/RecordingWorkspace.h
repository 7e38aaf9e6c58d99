#pragma once

#include <QUrl>
#include <vector>

#include "Platform/AppKit/Workspace.h"

namespace support {

// A workspace that records what it was asked to open instead of starting
// programs; install it with platform::Workspace::setShared.
class RecordingWorkspace : public platform::Workspace {
public:
    bool openURL(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

}  // namespace support

#pragma once

#include <unistd.h>

#include <QCoreApplication>

namespace support {

// Settings the web engine reads once, before the application object exists;
// call it from an initialiser at namespace scope of a test file. The
// engine's sandbox refuses to run as root, which test machines often are.
inline bool prepareWebEngine() {
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}

}  // namespace support

#pragma once

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "Platform/Foundation/Dispatch.h"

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

// Runs Qt's event loop, where the web engine answers, and the main dispatch
// queue until `done` holds; the 120 s bound is a safety net only, wide
// enough for a page of megabytes on a machine whose every core is busy.
// Returns whether `done` holds.
inline bool runWebEngineUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        platform::Dispatch::drainMain();
        if (done()) {
            loop.quit();
        }
    });
    poll.start(5);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (!done()) {
        loop.exec();
    }
    return done();
}

}  // namespace support

#include "Platform/WebKit/WebEngine.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <cstdio>
#include <string>

#include "Platform/Foundation/LoadableModule.h"

// The context every GL context of the process shares with; the web engine
// draws its pages in one and the windows show them from another. Exported
// by Qt's GUI library though no public header declares them.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace platform {

namespace {

QOpenGLContext* ownShareContext = nullptr;

void releaseShareContext() {
    if (qt_gl_global_share_context() == ownShareContext) {
        qt_gl_set_global_share_context(nullptr);
    }
    delete ownShareContext;
    ownShareContext = nullptr;
}

// The engine needs a context that the windows' contexts share, which Qt
// makes only while the application object is made, and only when told to
// beforehand; made then, it cost every start its time though no page was
// ever shown. It is made here instead, before the engine's libraries load
// (they check for it as they load), as Qt would have made it. Windows made
// from now on share with it. The application-wide promise that every
// context shares is not made: it can only be made before the application
// object (Qt says so when it comes later), and the windows made before this
// one do not share, so views of the engine that change windows set their
// drawing up anew.
void shareGLContexts() {
    if (qt_gl_global_share_context() != nullptr || QCoreApplication::instance() == nullptr) {
        return;
    }
    ownShareContext = new QOpenGLContext;
    ownShareContext->setFormat(QSurfaceFormat::defaultFormat());
    if (!ownShareContext->create()) {
        delete ownShareContext;
        ownShareContext = nullptr;
        return;
    }
    qt_gl_set_global_share_context(ownShareContext);
    qAddPostRoutine(releaseShareContext);
}

const WebEngine* load() {
    shareGLContexts();
    std::string failure;
    const auto* engine = static_cast<const WebEngine*>(loadModuleSymbol(
        {SCRIVLOOM_WEB_ENGINE_INSTALLED, SCRIVLOOM_WEB_ENGINE_BUILT}, kWebEngineSymbol, failure));
    if (engine == nullptr) {
        std::fprintf(stderr, "Web pages cannot be shown: %s\n", failure.c_str());
    }
    return engine;
}

}  // namespace

const WebEngine* webEngine() {
    static const WebEngine* const engine = load();
    return engine;
}

}  // namespace platform

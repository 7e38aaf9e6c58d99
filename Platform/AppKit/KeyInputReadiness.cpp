#include "Platform/AppKit/KeyInputReadiness.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatforminputcontext.h>
#include <qpa/qplatformintegration.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <cstring>

namespace platform {
namespace {

// The X keysym of the left Shift key: a modifier, which a compose table
// never starts or continues a sequence with.
constexpr quint32 kShiftKeysym = 0xffe1;

}  // namespace

bool readyKeyInput() {
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformInputContext* context = integration != nullptr ? integration->inputContext() : nullptr;
    // Only the compose context defers its reading to the first key; an
    // input method server's context would pass a key on to the server.
    if (context == nullptr || std::strcmp(context->metaObject()->className(), "QComposeInputContext") != 0) {
        return true;
    }
    if (!context->inputMethodAccepted()) {
        return false;
    }
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, 0, kShiftKeysym, 0);
    context->filterEvent(&shift);
    return true;
}

}  // namespace platform

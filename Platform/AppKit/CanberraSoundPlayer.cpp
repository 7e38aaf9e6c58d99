#include <canberra.h>

#include "Platform/AppKit/Bundle.h"
#include "Platform/AppKit/SoundPlayer.h"

namespace platform {

struct CanberraSoundPlayer::Context {
    ca_context* context = nullptr;
    // Set when the machine has no audio output or the creation failed, so
    // neither is tried again on every play.
    bool unavailable = false;
};

CanberraSoundPlayer::CanberraSoundPlayer(std::function<bool()> hasOutput)
    : context_(std::make_unique<Context>()), hasOutput_(std::move(hasOutput)) {}

CanberraSoundPlayer::~CanberraSoundPlayer() {
    if (context_->context != nullptr) {
        ca_context_destroy(context_->context);
    }
}

void CanberraSoundPlayer::play(const QString& name) {
    const auto file = Bundle::pathForResource(QStringLiteral("Sounds/") + name, QStringLiteral("oga"));
    if (!file || context_->unavailable) {
        return;
    }
    if (context_->context == nullptr) {
        if (hasOutput_ && !hasOutput_()) {
            context_->unavailable = true;
            return;
        }
        if (ca_context_create(&context_->context) != CA_SUCCESS) {
            context_->context = nullptr;
            context_->unavailable = true;
            return;
        }
        ca_context_change_props(context_->context, CA_PROP_APPLICATION_NAME, "Scrivloom",
                                CA_PROP_APPLICATION_ID, "org.scrivloom.Scrivloom", nullptr);
    }
    // Playing is asynchronous; a failure (no device, no server) is not an
    // error the user needs to hear about.
    const QByteArray path = file->toLocal8Bit();
    const QByteArray id = name.toUtf8();
    ca_context_play(context_->context, 0, CA_PROP_MEDIA_FILENAME, path.constData(), CA_PROP_EVENT_ID,
                    id.constData(), nullptr);
}

}  // namespace platform

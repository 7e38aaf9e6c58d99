#include "Platform/AppKit/AudioOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

namespace platform {

AudioOutputPlaces AudioOutputPlaces::ofThisProcess() {
    AudioOutputPlaces places;
    places.serverAddress = qEnvironmentVariable("PULSE_SERVER");
    places.runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return places;
}

bool hasAudioOutput(const AudioOutputPlaces& places) {
    if (!places.serverAddress.isEmpty()) {
        return true;
    }
    if (!places.runtimeFolder.isEmpty()) {
        for (const char* socket : {"/pulse/native", "/pipewire-0"}) {
            if (QFileInfo::exists(places.runtimeFolder + QLatin1String(socket))) {
                return true;
            }
        }
    }
    // Each card is a line that starts with its number; a machine without one
    // has a line saying so, or no list at all.
    QFile cards(places.cardList);
    if (!cards.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Read whole: the kernel gives its files a size of 0, which ends a
    // line-by-line read before it starts.
    for (const QByteArray& line : cards.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && trimmed.front() >= '0' && trimmed.front() <= '9') {
            return true;
        }
    }
    return false;
}

}  // namespace platform

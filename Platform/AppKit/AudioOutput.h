#pragma once

#include <QString>

namespace platform {

// Where a sound could go on this machine: a sound server (PulseAudio, or
// PipeWire serving its protocol) or a sound card the kernel knows.
struct AudioOutputPlaces {
    // The sound server's address as PULSE_SERVER gives it; empty for none.
    QString serverAddress;
    // The user's runtime folder ($XDG_RUNTIME_DIR), where servers keep their
    // sockets; empty for none.
    QString runtimeFolder;
    // The kernel's list of sound cards.
    QString cardList = QStringLiteral("/proc/asound/cards");

    // The places of this process (its environment and the real card list).
    static AudioOutputPlaces ofThisProcess();
};

// True when a sound played now could reach a speaker: a server address is
// given, a server socket is in the runtime folder, or the card list names at
// least one card. Reads a few files; any thread.
bool hasAudioOutput(const AudioOutputPlaces& places);

}  // namespace platform

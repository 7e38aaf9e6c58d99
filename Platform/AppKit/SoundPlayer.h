#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "Platform/AppKit/AudioOutput.h"

namespace platform {

// Plays the application's short sound effects. Main thread only.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Starts playing the named sound ("Frog") and returns at once. A sound
    // that cannot be played (no file, no audio device, no sound server) is
    // silently skipped.
    virtual void play(const QString& name) = 0;

    // The installed player (the desktop sound system unless tests installed
    // another one).
    static SoundPlayer& current();
    // Installs `player` (null puts the real one back); answers the old one.
    static std::shared_ptr<SoundPlayer> setCurrent(std::shared_ptr<SoundPlayer> player);
};

// Plays "Sounds/<name>.oga" from the resource folder through libcanberra.
// The sound context is made on the first play, so starting the application
// costs nothing. That first play also asks `hasOutput` once whether the machine
// has anywhere to play to; without, every sound is skipped before the sound
// libraries are touched, since they print lines of their own for each sound
// they cannot play.
class CanberraSoundPlayer : public SoundPlayer {
public:
    explicit CanberraSoundPlayer(std::function<bool()> hasOutput = [] {
        return hasAudioOutput(AudioOutputPlaces::ofThisProcess());
    });
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    void play(const QString& name) override;

private:
    struct Context;
    std::unique_ptr<Context> context_;
    std::function<bool()> hasOutput_;
};

}  // namespace platform
